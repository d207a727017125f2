/*
 * Reads HTTP/1.x requests from TCP sockets, one at a time per connection, gathers each body in
 * memory or in a temporary file, passes the request to a dispatch coroutine and writes the answer.
 * A state machine drives each connection: head, then body or upload, then answering, then the next
 * head or a close. A request that is malformed, too large or too slow gets an error answer, and
 * what still arrives is discarded before the connection ends. Answers from files go out in chunks
 * as the socket empties. Connections and file writers belong to their socket, so code that may
 * outlive them holds a QPointer.
 */
#include "http_gate.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace kestrane::cloud
{
namespace
{

// How much of a body the gate reads (into its file, or into nothing) at a time.
constexpr qint64 kReadBuffer = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 507:
        return "Insufficient Storage";
    default:
        // Clients go by the number, so a rough phrase is enough: 499 gives "Client Error", 504
        // "Server Error", and anything else below 400 "OK".
        return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool hasControlCharacter(const QByteArray &text, bool tabAllowed)
{
    return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
        // Where char is signed, bytes from 0x80 up would compare as negative and pass for control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && !(tabAllowed && u == '\t')) || u == 0x7f;
    });
}

// The request line and the header fields of a request.
struct Head {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    // 0 also when no content-length was sent; such a request is whole as soon as its head is.
    qint64 contentLength = 0;
    bool transferEncoding = false;
    bool expectContinue = false;
    // Whether the connection stays open after the answer (HTTP/1.1 unless "connection: close";
    // HTTP/1.0 with "connection: keep-alive").
    bool keepAlive = true;
};

// text: the head up to, without, the empty line that ends it. nullopt when it is malformed.
std::optional<Head> parseHead(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // Lines may end in CR LF or in a bare LF; dropping the CR here lets the checks below treat
    // both alike.
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    // Two spaces in a row produce an empty fourth part, so they make the request line malformed.
    if (requestLine.size() != 3)
        return std::nullopt;
    Head head;
    head.method = requestLine[0];
    head.target = requestLine[1];
    const QByteArray &version = requestLine[2];
    if (!isToken(head.method) || head.target.isEmpty() || hasControlCharacter(head.target, false)
        || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return std::nullopt;
    std::optional<qint64> length;
    std::optional<bool> keepAlive;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // This refuses a line without a colon or with an empty name. A folded continuation line
        // fails too, here or at the token check, as it starts with a blank.
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isToken(name) || hasControlCharacter(value, true))
            return std::nullopt;
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Eighteen digits always fit a qint64, so the conversion cannot overflow. Signs and
            // lists such as "5, 5" fail the digit check. A repeated header is accepted only with
            // the same number, since two different lengths would leave the end of the body
            // undecided.
            bool ok = value.size() <= 18 && !value.isEmpty()
                && std::all_of(
                    value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            const qint64 n = ok ? value.toLongLong(&ok) : 0;
            if (!ok || (length && *length != n))
                return std::nullopt;
            length = n;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            head.transferEncoding = true;
        } else if (name.compare("expect", Qt::CaseInsensitive) == 0) {
            head.expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            // "close" wins in any order: it overwrites an earlier "keep-alive", and a later
            // "keep-alive" counts only while nothing has been set.
            for (const QByteArray &option : value.split(',')) {
                if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                    keepAlive = false;
                else if (option.trimmed().compare("keep-alive", Qt::CaseInsensitive) == 0
                    && !keepAlive.has_value())
                    keepAlive = true;
            }
        }
        head.headers.append({ name, value });
    }
    head.contentLength = length.value_or(0);
    head.keepAlive = keepAlive.value_or(version == "HTTP/1.1");
    return head;
}

QUrl targetUrl(const QByteArray &target)
{
    // The host is a placeholder that makes the target a full URL. With it, "//a/b" stays a path;
    // parsed alone, "a" would be taken for the host. Other targets must be complete addresses
    // themselves.
    if (target.startsWith('/'))
        return QUrl::fromEncoded(QByteArrayLiteral("http://127.0.0.1") + target, QUrl::StrictMode);
    return QUrl::fromEncoded(target, QUrl::StrictMode);
}

} // namespace

// One connection: its requests one after the other; a child of its socket.
class HttpGate::Connection : public QObject
{
public:
    Connection(HttpGate *gate, QTcpSocket *socket)
        : QObject(socket)
        , m_gate(gate)
        , m_socket(socket)
    {
        // Requests sent while an answer goes out wait in the socket, not in memory.
        m_socket->setReadBufferSize(kReadBuffer);
        connect(socket, &QIODevice::readyRead, this, &Connection::readSocket);
        // Deleting the socket deletes this connection as its child, and is deferred because the
        // socket is still emitting the signal. A running handler keeps the upload's file through
        // its own reference.
        connect(socket, &QAbstractSocket::disconnected, this, [this] {
            m_timer.stop();
            m_drainTimer.stop();
            m_file.reset();
            m_socket->deleteLater();
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::onTimeout);
        m_drainTimer.setSingleShot(true);
        connect(&m_drainTimer, &QTimer::timeout, this, [this] { m_socket->disconnectFromHost(); });
        // The time starts with the connection, so a client that never sends anything is closed as
        // well.
        arm();
    }

private:
    // Head leads to Body or Upload, then Answering, then Head again. Draining is entered from any
    // of the first three and is never left.
    enum class State {
        Head, // reading a request's head
        Body, // reading a request's body into memory
        Upload, // writing an upload's body to its file
        Answering, // the handler runs, or its answer is being written
        Draining, // refused: reading into nothing until the client is done or the time is up
    };

    const ServerLimits &limits() const { return m_gate->m_limits; }
    void arm() { m_timer.start(limits().requestTimeLimit); }

    // Takes what the socket holds, as far as the state lets it: nothing while answering.
    void readSocket()
    {
        // The state is checked again each round because take can change it in the middle of a
        // chunk. What take leaves over, such as the start of the next request, stays in m_pending
        // until sent() has readSocket called again.
        while (m_state != State::Answering && m_socket->isOpen()) {
            if (m_pending.isEmpty()) {
                if (m_socket->bytesAvailable() <= 0)
                    return;
                m_pending = m_socket->read(kReadBuffer);
            }
            const qsizetype used = take(m_pending);
            m_pending.remove(0, used);
        }
    }

    // Takes bytes from the front of data until they end or an answer is due; how many it took.
    qsizetype take(const QByteArray &data)
    {
        qsizetype at = 0;
        while (at < data.size()) {
            const qsizetype left = data.size() - at;
            switch (m_state) {
            case State::Head:
                at = takeHead(data, at);
                break;
            case State::Body: {
                // Never takes more than the body: with 10 bytes remaining and 4096 at hand, 10 are
                // appended and 4086 are left for the next request. The counters are updated before
                // answer(), because a handler that finishes at once may already have put the state
                // back to Head when it returns.
                const qsizetype n = qsizetype(std::min<qint64>(m_remaining, left));
                m_request.body.append(data.constData() + at, n);
                m_remaining -= n;
                at += n;
                if (m_remaining == 0)
                    answer();
                break;
            }
            case State::Upload: {
                const qsizetype n = qsizetype(std::min<qint64>(m_remaining, left));
                if (m_file->write(data.constData() + at, n) != n) {
                    // These n bytes have already left the socket, so they do not count as still to
                    // come.
                    refuseStoring(m_remaining - n);
                    return data.size();
                }
                m_remaining -= n;
                at += n;
                if (m_remaining == 0)
                    finishUpload();
                break;
            }
            case State::Answering:
                // The rest waits for the answer to go out.
                return at;
            case State::Draining:
                // Counts down to the close when the length is known. With -1 nothing is counted,
                // and the drain timer or the client ends the connection.
                if (m_remaining > 0) {
                    m_remaining -= left;
                    if (m_remaining <= 0)
                        m_socket->disconnectFromHost();
                }
                return data.size();
            }
        }
        return at;
    }

    // Takes bytes of a head from data[at...]; where the head's bytes end in data.
    qsizetype takeHead(const QByteArray &data, qsizetype at)
    {
        if (m_head.isEmpty()) {
            // Empty lines before a request are allowed.
            while (at < data.size() && (data[at] == '\r' || data[at] == '\n'))
                ++at;
            if (at == data.size())
                return at;
            // A timer already running since the connection opened or the last answer went out is
            // not restarted, so idle time counts towards the request's limit.
            if (!m_timer.isActive())
                arm();
        }
        const qsizetype before = m_head.size();
        // Caps the buffer at maxHeadBytes plus 4 bytes. The room is at least 4 here, because a
        // buffer already above maxHeadBytes was refused in the call before.
        const qsizetype room = qsizetype(limits().maxHeadBytes) + 4 - before;
        m_head.append(data.mid(at, std::min(room, data.size() - at)));
        // The longer terminator has three bytes, so up to two of them may have come with the
        // previous chunk: with 40 bytes buffered, the search starts at 38.
        const qsizetype from = std::max<qsizetype>(0, before - 2);
        const qsizetype lf = m_head.indexOf("\n\n", from);
        const qsizetype crlf = m_head.indexOf("\n\r\n", from);
        qsizetype end = -1;
        qsizetype endLength = 0;
        // The earlier terminator ends the head. Otherwise an empty line inside the body that came
        // along could be taken for it.
        if (lf >= 0 && (crlf < 0 || lf < crlf)) {
            end = lf;
            endLength = 2;
        } else if (crlf >= 0) {
            end = crlf;
            endLength = 3;
        }
        // Reporting all of data as taken loses nothing: if the room cut the append short, the
        // buffer is now over the limit and the request is refused.
        if (end < 0 || end > limits().maxHeadBytes) {
            if (m_head.size() > limits().maxHeadBytes)
                refuse(431,
                    QStringLiteral("The request's head is longer than %1 bytes.")
                        .arg(limits().maxHeadBytes));
            return data.size();
        }
        const qsizetype headEnd = end + endLength;
        // Converts the end within m_head to a position in data: with 10 bytes buffered before and
        // the head ending at 30, 20 bytes come from data. Whatever follows belongs to the body and
        // is handled by take in the new state, also when that state is Draining.
        const qsizetype taken = at + (headEnd - before);
        const std::optional<Head> head = parseHead(m_head.left(end));
        // Cleared before the request starts, because an immediate answer can bring the state back
        // to Head, where a non-empty buffer means that a request has begun.
        m_head.clear();
        if (!head) {
            refuse(400, QStringLiteral("The request's head is malformed."));
            return data.size();
        }
        startRequest(*head);
        return taken;
    }

    void startRequest(const Head &head)
    {
        // Only bodies of a stated length are read. The length being unknown here, the refusal
        // drains until the client leaves or the time is up.
        if (head.transferEncoding) {
            refuse(411, QStringLiteral("Send the body with its length (content-length)."));
            return;
        }
        const QUrl url = targetUrl(head.target);
        if (!url.isValid()) {
            refuse(400, QStringLiteral("The request's address is malformed."));
            return;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        // The policy is looked up by the decoded path, before any of the body is read.
        const BodyPolicy policy = m_gate->m_policy(head.method, path);
        // For a file upload a maxUploadBytes of 0 means no limit. For a body in memory a maxBytes
        // of 0 means the server's maxBodyBytes; any larger value replaces it, upwards or
        // downwards.
        const qint64 limit = policy.toFile
            ? (limits().maxUploadBytes > 0 ? limits().maxUploadBytes
                                           : std::numeric_limits<qint64>::max())
            : policy.maxBytes > 0 ? policy.maxBytes
                                  : limits().maxBodyBytes;
        // This comes before "100 Continue" is sent, so a client that waits for it is refused
        // without having sent the body.
        if (head.contentLength > limit) {
            refuse(413,
                QStringLiteral("The request's body of %1 bytes is larger than the %2 bytes this "
                               "address takes.")
                    .arg(head.contentLength)
                    .arg(limit),
                head.contentLength);
            return;
        }
        m_request = Request();
        m_request.method = head.method;
        m_request.path = path;
        m_request.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
        m_request.query = QUrlQuery(url);
        m_request.headers = head.headers;
        m_keepAlive = head.keepAlive;
        m_remaining = head.contentLength;
        if (policy.toFile) {
            startUpload(head);
            return;
        }
        m_state = State::Body;
        if (head.expectContinue && m_remaining > 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        // take acts only on arriving bytes, so an empty body has to be answered here or the
        // request would hang until the timeout.
        if (m_remaining == 0)
            answer();
    }

    void startUpload(const Head &head)
    {
        QDir().mkpath(limits().uploadFolder);
        const qint64 room = QStorageInfo(limits().uploadFolder).bytesAvailable();
        // A negative room means the volume could not be determined, and the upload is tried
        // anyway. The check only refuses early: others can fill the disk meanwhile, which
        // refuseStoring handles.
        if (room >= 0 && head.contentLength > room) {
            refuse(507,
                QStringLiteral("The upload of %1 bytes is more than the disk holds: it has room "
                               "for %2 bytes.")
                    .arg(head.contentLength)
                    .arg(room),
                head.contentLength);
            return;
        }
        // Shared with the answering coroutine, so the file outlasts a disconnect while the handler
        // still uses it. The last reference to go removes it from the disk.
        m_file = std::make_shared<QTemporaryFile>(
            limits().uploadFolder + QStringLiteral("/upload-XXXXXX"));
        if (!m_file->open()) {
            refuse(500, QStringLiteral("The upload cannot be stored: ") + m_file->errorString(),
                m_remaining);
            return;
        }
        // The file has its real name only after open() has filled in the X's.
        m_request.bodyFile = m_file->fileName();
        m_state = State::Upload;
        if (head.expectContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (m_remaining == 0)
            finishUpload();
    }

    void finishUpload()
    {
        // QFile buffers writes, so a full disk may show up only at this flush. Closing then leaves
        // the file in place for the handler, since removal comes with the object's destruction.
        if (!m_file->flush()) {
            refuseStoring(0);
            return;
        }
        m_file->close();
        answer();
    }

    // A write to the upload's file failed: the file goes, and the client learns why.
    void refuseStoring(qint64 stillToCome)
    {
        // Read now, because refuse drops the file.
        const QString why = m_file->errorString();
        const qint64 room = QStorageInfo(limits().uploadFolder).bytesAvailable();
        // Judges the cause by the free space: with 1 MiB still to come and 600 KiB free the disk
        // counts as full (507). Near the end of the upload, less than kReadBuffer free is enough.
        // An unknown room gives 500.
        const bool full = room >= 0 && room < std::max<qint64>(stillToCome, kReadBuffer);
        refuse(full ? 507 : 500,
            (full ? QStringLiteral("The upload is more than the disk holds: ")
                  : QStringLiteral("The upload cannot be stored: "))
                + why,
            stillToCome);
    }

    // The request is whole: the handler answers it, and the connection reads no further until
    // the answer has gone out.
    void answer()
    {
        // The time limit covers receiving only; a slow handler is not cut off.
        m_timer.stop();
        m_state = State::Answering;
        // Noted before the request is moved away.
        const bool headOnly = m_request.method == "HEAD";
        // The task can be dropped because a QCoro coroutine starts at once and runs to its end
        // without its handle.
        static_cast<void>(
            answering(this, m_gate->m_dispatch, std::move(m_request), m_file, headOnly));
    }

    // Static, with everything it needs passed by value, because the connection can be deleted
    // while the handler is suspended. Nothing of it may be touched before self has been checked
    // after the co_await.
    static QCoro::Task<> answering(QPointer<Connection> self, Dispatch dispatch, Request request,
        std::shared_ptr<QTemporaryFile> file, bool headOnly)
    {
        QCoro::Task<Response> handling = dispatch(std::move(request));
        const Response response = co_await std::move(handling);
        // What the handler did not take of an upload is removed with the file object.
        file.reset();
        if (!self)
            co_return;
        // Drops the connection's reference as well, so the upload's file is released before the
        // answer is written.
        self->m_file.reset();
        self->send(response, headOnly);
    }

    void send(const Response &response, bool headOnly)
    {
        // The client may have left while the handler ran; the disconnected signal does the cleanup
        // then.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->write(wireAnswer(response, m_keepAlive, headOnly));
        if (!response.fileBody || headOnly) {
            sent();
            return;
        }
        QPointer<Connection> self(this);
        // An incomplete file means that the socket was closed or aborted, so there is no next
        // request to wait for.
        FileBodyWriter::start(m_socket, *response.fileBody, [self](bool complete) {
            if (self && complete)
                self->sent();
        });
    }

    // The answer is handed over whole: the next request's time starts, and its bytes are read
    // (after this call has returned to the event loop).
    void sent()
    {
        // disconnectFromHost lets the bytes already written go out before it closes.
        if (!m_keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        m_state = State::Head;
        arm();
        // readyRead is not repeated for bytes that already wait, so the reading has to be started
        // here. It is queued because this can run inside take, which still works on m_pending.
        QMetaObject::invokeMethod(
            this, [this] { readSocket(); }, Qt::QueuedConnection);
    }

    // Answers status and ends the connection once what the client still sends (stillToCome
    // bytes; -1: unknown) has been read, or after the time limit.
    void refuse(int status, const QString &message, qint64 stillToCome = -1)
    {
        m_timer.stop();
        m_file.reset();
        m_request = Request();
        // The connection is drained rather than closed at once, since closing a socket with unread
        // data can reset it and cost the client the answer.
        m_state = State::Draining;
        m_remaining = stillToCome;
        qInfo("kestrane-cloud: refused a request from %s with %d: %s",
            qPrintable(m_socket->peerAddress().toString()), status, qPrintable(message));
        m_socket->write(wireAnswer(googleError(status, message), false));
        // What is read from now on is read into nothing, as fast as it comes.
        m_socket->setReadBufferSize(0);
        if (stillToCome == 0) {
            m_socket->disconnectFromHost();
            return;
        }
        // Runs once for the whole drain; arriving bytes do not extend it.
        m_drainTimer.start(limits().requestTimeLimit);
    }

    void onTimeout()
    {
        if (m_state == State::Answering || m_state == State::Draining)
            return;
        if (m_state == State::Head && m_head.isEmpty()) {
            // Idle: no request has begun.
            m_socket->disconnectFromHost();
            return;
        }
        refuse(408,
            QStringLiteral("The request did not arrive whole within %1 ms.")
                .arg(limits().requestTimeLimit.count()));
    }

    HttpGate *m_gate;
    QTcpSocket *m_socket;
    State m_state = State::Head;
    // Non-empty only while a head is partly read; onTimeout uses this to tell an idle connection
    // from a stalled request.
    QByteArray m_head;
    // Bytes read from the socket and not yet taken (at most one read buffer).
    QByteArray m_pending;
    // In Body and Upload the bytes of the body not yet taken; in Draining those still to discard,
    // or -1 when unknown.
    qint64 m_remaining = 0;
    bool m_keepAlive = true;
    QTimer m_timer;
    QTimer m_drainTimer;
    std::shared_ptr<QTemporaryFile> m_file;
    Request m_request;
};

void FileBodyWriter::start(QTcpSocket *socket, FileBody body, Done done)
{
    // The writer owns itself: finish deletes it, or the socket does as its parent. For a length of
    // 0, done runs before start returns.
    auto *writer = new FileBodyWriter(socket, std::move(body), std::move(done));
    writer->pump();
}

FileBodyWriter::FileBodyWriter(QTcpSocket *socket, FileBody body, Done done)
    : QObject(socket)
    , m_socket(socket)
    , m_body(std::move(body))
    , m_remaining(m_body.length)
    , m_done(std::move(done))
{
    // Each time the socket has passed bytes on, pump tops it up again, so a file of any size needs
    // less than two chunks of buffer.
    connect(socket, &QIODevice::bytesWritten, this, &FileBodyWriter::pump);
    connect(socket, &QAbstractSocket::disconnected, this, [this] { finish(false); });
}

void FileBodyWriter::pump()
{
    if (m_finished)
        return;
    // The next chunk only once the socket holds less than one.
    while (m_remaining > 0 && m_socket->bytesToWrite() < kChunkBytes) {
        // Reads from the file's current position, as nothing here seeks, and stops at the body's
        // length even if the file goes on.
        const QByteArray chunk = m_body.file->read(std::min(m_remaining, kChunkBytes));
        if (chunk.isEmpty()) {
            qWarning("kestrane-cloud: reading %s stopped %lld bytes before the end: %s",
                qPrintable(m_body.file->fileName()), static_cast<long long>(m_remaining),
                qPrintable(m_body.file->errorString()));
            // The answer's head is already out, so no error answer is possible; the abort shows
            // the client a broken transfer. It can emit disconnected and thereby call
            // finish(false) itself, which makes the next call do nothing.
            m_socket->abort();
            finish(false);
            return;
        }
        m_socket->write(chunk);
        m_remaining -= chunk.size();
    }
    // Complete means handed to the socket, not received by the client.
    if (m_remaining == 0)
        finish(true);
}

void FileBodyWriter::finish(bool complete)
{
    if (m_finished)
        return;
    // Set first, so that done is called at most once however many signals lead here. done is moved
    // to a local and runs last, as it may close the socket or start the next request.
    m_finished = true;
    disconnect(m_socket, nullptr, this, nullptr);
    m_body.file.reset();
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(complete);
}

HttpGate::HttpGate(ServerLimits limits, PolicyLookup policy, Dispatch dispatch, QObject *parent)
    : QTcpServer(parent)
    , m_limits(std::move(limits))
    , m_policy(std::move(policy))
    , m_dispatch(std::move(dispatch))
{
}

HttpGate::~HttpGate() = default;

QByteArray HttpGate::wireAnswer(const Response &response, bool keepAlive, bool headOnly)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.wireHeaders()) {
        // The gate alone decides whether the connection stays open, so a handler's own connection
        // header is left out.
        if (name.compare("connection", Qt::CaseInsensitive) != 0)
            out += name + ": " + value + "\r\n";
    }
    if (!keepAlive)
        out += "connection: close\r\n";
    out += "\r\n";
    // A file body follows through FileBodyWriter.
    if (!headOnly)
        out += response.body;
    return out;
}

void HttpGate::incomingConnection(qintptr handle)
{
    // The socket is set up here instead of joining QTcpServer's pending connections. The gate owns
    // it until its disconnect deletes it.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    new Connection(this, socket);
}

} // namespace kestrane::cloud
