#pragma once
// The listening socket of kestrane-cloud and the checks every request passes before QHttpServer
// reads it. QHttpServer reads a whole request into memory, however long, and waits for it as long
// as it takes; the gate sees each connection's bytes first (its slot is connected before
// QHttpServer's) and
//   - refuses a head larger than ServerLimits::maxHeadBytes (431), a malformed head (400), a body
//     without a length (411) and a body larger than its route takes (413), answering itself and
//     reading what the client still sends into nothing before it closes the connection;
//   - ends a request that has not arrived whole within ServerLimits::requestTimeLimit (408) and a
//     connection that stays idle that long;
//   - takes the requests of upload routes (BodyPolicy::upload) away from QHttpServer: their body
//     goes to a file as it arrives, the handler gets the file, and the gate writes the answer and
//     closes the connection.
// A request that passes is left to QHttpServer untouched.

#include "http_types.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace kestrane::cloud
{

struct ServerLimits {
    qint64 maxHeadBytes = 64 * 1024;
    // The body of an ordinary request (routes with BodyPolicy::maxBytes 0).
    qint64 maxBodyBytes = 1024 * 1024;
    // The body of an upload (BodyPolicy::upload).
    qint64 maxUploadBytes = qint64(2) * 1024 * 1024 * 1024;
    // From the connection's start or the previous answer to the last byte of the next request.
    std::chrono::milliseconds requestTimeLimit { 60000 };
    // Where the bodies of uploads are written while they arrive.
    QString uploadFolder;
};

class HttpGate : public QTcpServer
{
    Q_OBJECT
public:
    using PolicyLookup = std::function<BodyPolicy(const QByteArray &method, const QString &path)>;
    using Dispatch = std::function<QCoro::Task<Response>(Request)>;

    // httpServer: the QHttpServer bound to this gate (the context of its socket connections).
    HttpGate(ServerLimits limits, PolicyLookup policy, Dispatch dispatch, QObject *httpServer,
        QObject *parent = nullptr);
    ~HttpGate() override;

    const ServerLimits &limits() const { return m_limits; }
    // QHttpServer has answered a request on socket: the time limit starts for the next one.
    static void answered(QTcpSocket *socket);

    // The wire form of an answer that ends the connection.
    static QByteArray closingAnswer(const Response &response);

protected:
    void incomingConnection(qintptr handle) override;

private:
    class Connection;
    ServerLimits m_limits;
    PolicyLookup m_policy;
    Dispatch m_dispatch;
    QObject *m_httpServer;
};

} // namespace kestrane::cloud
