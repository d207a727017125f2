#pragma once
// A TCP proxy on 127.0.0.1 for tests: forwards every connection to a target and can break
// all of them at once, the way a lost network breaks a client's connections. It reads the
// HTTP/2 frames that the server sends (gRPC without TLS), so that it can also spoil single
// answers of a gRPC call, and close a connection with GOAWAY as a server does.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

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

    // The next `count` calls of the server that already sent a gRPC message each send one more
    // that reaches the client unreadable: its first byte becomes one that starts no protocol
    // message (the rest of that call goes on as it is). The connection stays open. A count of 0
    // stops what is left.
    void spoilAnswers(int count) { m_spoilsLeft = count; }
    int spoiledAnswers() const { return m_spoiled; }

    // Once a request carrying these bytes has gone to the server, its connection is closed the
    // way a server closes one with GOAWAY "too_many_pings": the client gets the GOAWAY frame
    // (naming every call as possibly taken), then the end of the connection, before any answer.
    void goAwayAfterRequestWith(QByteArray bytes) { m_goAwayMarker = std::move(bytes); }
    int goAwaysSent() const { return m_goAways; }

private:
    // The calls of one connection as the server answers them.
    struct CallAnswers {
        int headerLeft = 5; // bytes of the next message's prefix still to come
        QByteArray header;
        quint32 bodyLeft = 0;
        bool atBodyStart = false;
        int messages = 0;
        bool spoiled = false;
    };
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray pending; // client bytes that came before the upstream connected
        enum class Protocol { Unknown, Http2, Other } protocol = Protocol::Unknown;
        QByteArray fromServer; // the server's bytes of a frame not whole yet
        QByteArray toServerTail; // the last client bytes, for a marker split between reads
        std::map<quint32, CallAnswers> calls; // by stream
    };
    void accept();
    void close(Pair *pair);
    void fromClient(Pair *pair, const QByteArray &data);
    void fromServer(Pair *pair, const QByteArray &data);
    void readDataFrame(Pair *pair, QByteArray &frame);
    void goAway(Pair *pair);

    QString m_targetHost;
    quint16 m_targetPort;
    QTcpServer m_server;
    QList<Pair *> m_pairs;
    int m_accepted = 0;
    int m_spoilsLeft = 0;
    int m_spoiled = 0;
    QByteArray m_goAwayMarker;
    int m_goAways = 0;
};

} // namespace kestrane::test_support
