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
//
// An answer whose body is a file (Response::fileBody) goes out through FileBodyWriter: the next
// chunk is read from the file only once the socket holds less than one, so a download of any size
// holds at most two chunks in memory.

#include "http_types.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace kestrane::cloud
{

// Sends the body on socket after the head that the caller has written, one chunk at a time; done
// is called once with true when the last byte is handed to the socket, or with false when the file
// cannot be read (the connection is then aborted: the client never takes a short body for a
// whole one) or the connection ends first. The writer is a child of the socket.
class FileBodyWriter : public QObject
{
public:
    static constexpr qint64 kChunkBytes = 256 * 1024;
    using Done = std::function<void(bool complete)>;

    static void start(QTcpSocket *socket, FileBody body, Done done);

private:
    FileBodyWriter(QTcpSocket *socket, FileBody body, Done done);
    void pump();
    void finish(bool complete);

    QTcpSocket *m_socket;
    FileBody m_body;
    qint64 m_remaining;
    Done m_done;
    bool m_finished = false;
};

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

    // The wire form of an answer that ends the connection: its head and its body in memory (a
    // file body is sent after it by FileBodyWriter).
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
