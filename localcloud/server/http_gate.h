#pragma once
// kestrane-cloud's HTTP/1.1 server: the listening socket, and each connection served on its own. A
// connection reads a request's head, then its body (in memory, or to a file for upload routes),
// hands the request to the routing table and writes the answer without waiting for the client:
// the writes go on as the socket takes them, so a client that stops reading holds up nothing but
// its own connection. Requests that arrive on a connection while an answer is being written wait
// in the socket (at most a read buffer of them is taken in) and are answered in order after it.
//
// Each request passes these checks first:
//   - a head larger than ServerLimits::maxHeadBytes is refused (431), a malformed head (400), a
//     body without a length (411), a body larger than its route takes (413) and an upload larger
//     than the disk's room (507); the server answers, reads what the client still sends into
//     nothing, and closes the connection;
//   - a request that has not arrived whole within ServerLimits::requestTimeLimit is ended (408),
//     and so is a connection that stays idle that long;
//   - the body of an upload route (BodyPolicy::upload) goes to a temporary file as it arrives; the
//     handler gets the file once it is whole; a failed write ends the request (507 when the disk
//     is full, 500 otherwise) and removes the file.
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
    // The body of an upload (BodyPolicy::upload); 0: as large as the disk has room for.
    qint64 maxUploadBytes = 0;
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

    HttpGate(
        ServerLimits limits, PolicyLookup policy, Dispatch dispatch, QObject *parent = nullptr);
    ~HttpGate() override;

    const ServerLimits &limits() const { return m_limits; }

    // The wire form of an answer: its head and its body in memory (a file body is sent after it
    // by FileBodyWriter). headOnly leaves the body out (the answer to a HEAD request).
    static QByteArray wireAnswer(const Response &response, bool keepAlive, bool headOnly = false);

protected:
    void incomingConnection(qintptr handle) override;

private:
    class Connection;
    ServerLimits m_limits;
    PolicyLookup m_policy;
    Dispatch m_dispatch;
};

} // namespace kestrane::cloud
