#pragma once
// A TCP proxy on 127.0.0.1 for tests: forwards every connection to a target and can break
// all of them at once, the way a lost network breaks a client's connections.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace kestrane::test_support
{

class TcpProxy : public QObject
{
    Q_OBJECT
public:
    TcpProxy(QString targetHost, quint16 targetPort, QObject *parent = nullptr);
    ~TcpProxy() override;

    bool listen(); // on a free port of 127.0.0.1
    quint16 port() const { return m_server.serverPort(); }
    QString address() const; // "127.0.0.1:<port>"

    // Aborts every open connection (both sides); new connections are accepted as before.
    void dropConnections();
    int openConnections() const;
    int acceptedConnections() const { return m_accepted; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray pending; // client bytes that came before the upstream connected
    };
    void accept();
    void close(Pair *pair);

    QString m_targetHost;
    quint16 m_targetPort;
    QTcpServer m_server;
    QList<Pair *> m_pairs;
    int m_accepted = 0;
};

} // namespace kestrane::test_support
