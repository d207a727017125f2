#include "http_gate.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace kestrane::cloud
{
namespace
{

const QString kConnectionName = QStringLiteral("kestrane-cloud-gate");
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
    default:
        return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool hasControlCharacter(const QByteArray &text, bool tabAllowed)
{
    return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && !(tabAllowed && u == '\t')) || u == 0x7f;
    });
}

// The request line and the header fields of a request.
struct Head {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = 0;
    bool transferEncoding = false;
    bool expectContinue = false;
};

// text: the head up to, without, the empty line that ends it. nullopt when it is malformed.
std::optional<Head> parseHead(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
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
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isToken(name) || hasControlCharacter(value, true))
            return std::nullopt;
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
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
        }
        head.headers.append({ name, value });
    }
    head.contentLength = length.value_or(0);
    return head;
}

QUrl targetUrl(const QByteArray &target)
{
    if (target.startsWith('/'))
        return QUrl::fromEncoded(QByteArrayLiteral("http://127.0.0.1") + target, QUrl::StrictMode);
    return QUrl::fromEncoded(target, QUrl::StrictMode);
}

} // namespace

// One connection as the gate sees it; a child of its socket.
class HttpGate::Connection : public QObject
{
public:
    Connection(HttpGate *gate, QTcpSocket *socket)
        : QObject(socket)
        , m_gate(gate)
        , m_socket(socket)
    {
        setObjectName(kConnectionName);
        m_readConnection = connect(socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QAbstractSocket::disconnected, this, [this] {
            m_timer.stop();
            m_drainTimer.stop();
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::onTimeout);
        m_drainTimer.setSingleShot(true);
        connect(&m_drainTimer, &QTimer::timeout, this, [this] { m_socket->disconnectFromHost(); });
        arm();
    }

    void answered()
    {
        if (!m_takenOver && m_state == State::Head && m_head.isEmpty())
            arm();
    }

private:
    enum class State {
        Head, // reading a request's head
        Body, // QHttpServer's request: counting its body
        Upload, // writing an upload's body to its file
        Answering, // the upload's handler runs
        Draining, // refused: reading into nothing until the client is done or the time is up
    };

    const ServerLimits &limits() const { return m_gate->m_limits; }
    void arm() { m_timer.start(limits().requestTimeLimit); }

    void onReadyRead()
    {
        if (m_takenOver) {
            take(m_socket->readAll());
            return;
        }
        // Left in the socket for QHttpServer, whose slot runs after this one.
        const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
        m_unread = data.size();
        take(data);
        m_unread = 0;
        if (!m_takenOver && !m_checkQueued) {
            m_checkQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_checkQueued = false;
                    checkStillServed();
                },
                Qt::QueuedConnection);
        }
    }

    void take(const QByteArray &data)
    {
        qsizetype at = 0;
        while (at < data.size()) {
            const qsizetype left = data.size() - at;
            switch (m_state) {
            case State::Head:
                at = takeHead(data, at);
                break;
            case State::Body: {
                const qsizetype n = qsizetype(std::min<qint64>(m_remaining, left));
                m_remaining -= n;
                at += n;
                if (m_remaining == 0) {
                    // Whole: QHttpServer answers it; the next request's time starts then.
                    m_timer.stop();
                    m_state = State::Head;
                }
                break;
            }
            case State::Upload: {
                const qsizetype n = qsizetype(std::min<qint64>(m_remaining, left));
                if (m_file->write(data.constData() + at, n) != n) {
                    refuse(500,
                        QStringLiteral("The upload cannot be stored: ") + m_file->errorString(),
                        m_remaining - n);
                    return;
                }
                m_remaining -= n;
                at += n;
                if (m_remaining == 0)
                    finishUpload();
                break;
            }
            case State::Answering:
                // The connection closes after the answer: nothing more is read from it.
                return;
            case State::Draining:
                if (m_remaining > 0) {
                    m_remaining -= left;
                    if (m_remaining <= 0)
                        m_socket->disconnectFromHost();
                }
                return;
            }
        }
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
            if (!m_timer.isActive())
                arm();
        }
        const qsizetype before = m_head.size();
        const qsizetype room = qsizetype(limits().maxHeadBytes) + 4 - before;
        m_head.append(data.mid(at, std::min(room, data.size() - at)));
        const qsizetype from = std::max<qsizetype>(0, before - 2);
        const qsizetype lf = m_head.indexOf("\n\n", from);
        const qsizetype crlf = m_head.indexOf("\n\r\n", from);
        qsizetype end = -1;
        qsizetype endLength = 0;
        if (lf >= 0 && (crlf < 0 || lf < crlf)) {
            end = lf;
            endLength = 2;
        } else if (crlf >= 0) {
            end = crlf;
            endLength = 3;
        }
        if (end < 0 || end > limits().maxHeadBytes) {
            if (m_head.size() > limits().maxHeadBytes)
                refuse(431,
                    QStringLiteral("The request's head is longer than %1 bytes.")
                        .arg(limits().maxHeadBytes));
            return data.size();
        }
        const qsizetype headEnd = end + endLength;
        const qsizetype taken = at + (headEnd - before);
        const std::optional<Head> head = parseHead(m_head.left(end));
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
        const BodyPolicy policy = m_gate->m_policy(head.method, path);
        const qint64 limit = policy.toFile ? limits().maxUploadBytes
            : policy.maxBytes > 0          ? policy.maxBytes
                                           : limits().maxBodyBytes;
        if (head.contentLength > limit) {
            refuse(413,
                QStringLiteral("The request's body of %1 bytes is larger than the %2 bytes this "
                               "address takes.")
                    .arg(head.contentLength)
                    .arg(limit),
                head.contentLength);
            return;
        }
        m_remaining = head.contentLength;
        if (policy.toFile) {
            startUpload(head, url);
            return;
        }
        m_state = State::Body;
        if (m_remaining == 0) {
            m_timer.stop();
            m_state = State::Head;
        }
    }

    void startUpload(const Head &head, const QUrl &url)
    {
        takeOver();
        QDir().mkpath(limits().uploadFolder);
        m_file = std::make_shared<QTemporaryFile>(
            limits().uploadFolder + QStringLiteral("/upload-XXXXXX"));
        if (!m_file->open()) {
            refuse(500, QStringLiteral("The upload cannot be stored: ") + m_file->errorString(),
                m_remaining);
            return;
        }
        m_upload = Request();
        m_upload.method = head.method;
        m_upload.path = url.path(QUrl::FullyDecoded);
        m_upload.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
        m_upload.query = QUrlQuery(url);
        m_upload.headers = head.headers;
        m_upload.bodyFile = m_file->fileName();
        m_state = State::Upload;
        if (head.expectContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (m_remaining == 0)
            finishUpload();
    }

    void finishUpload()
    {
        m_timer.stop();
        if (!m_file->flush()) {
            refuse(500, QStringLiteral("The upload cannot be stored: ") + m_file->errorString(), 0);
            return;
        }
        m_file->close();
        m_state = State::Answering;
        static_cast<void>(answerUpload(this, m_gate->m_dispatch, std::move(m_upload), m_file));
    }

    static QCoro::Task<> answerUpload(QPointer<Connection> self, Dispatch dispatch, Request request,
        std::shared_ptr<QTemporaryFile> file)
    {
        QCoro::Task<Response> answering = dispatch(std::move(request));
        const Response response = co_await std::move(answering);
        // What the handler did not take is removed with the file object.
        file.reset();
        if (!self)
            co_return;
        self->m_file.reset();
        self->m_socket->write(closingAnswer(response));
        if (response.fileBody) {
            QPointer<QTcpSocket> socket = self->m_socket;
            FileBodyWriter::start(socket, *response.fileBody, [socket](bool) {
                if (socket)
                    socket->disconnectFromHost();
            });
            co_return;
        }
        self->m_socket->disconnectFromHost();
    }

    // The gate answers on this connection from now on: QHttpServer no longer reads it.
    void takeOver()
    {
        if (m_takenOver)
            return;
        m_takenOver = true;
        QObject::disconnect(m_socket, &QIODevice::readyRead, m_gate->m_httpServer, nullptr);
        // What QHttpServer has read of the request goes; what it has not is read here.
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        if (m_unread > 0)
            m_socket->skip(m_unread);
        m_unread = 0;
        m_socket->setReadBufferSize(kReadBuffer);
    }

    // Answers status and ends the connection once what the client still sends (stillToCome
    // bytes; -1: unknown) has been read, or after the time limit.
    void refuse(int status, const QString &message, qint64 stillToCome = -1)
    {
        takeOver();
        m_timer.stop();
        m_file.reset();
        m_state = State::Draining;
        m_remaining = stillToCome;
        qInfo("kestrane-cloud: refused a request from %s with %d: %s",
            qPrintable(m_socket->peerAddress().toString()), status, qPrintable(message));
        m_socket->write(closingAnswer(googleError(status, message)));
        if (stillToCome == 0) {
            m_socket->disconnectFromHost();
            return;
        }
        m_drainTimer.start(limits().requestTimeLimit);
    }

    void onTimeout()
    {
        if (m_takenOver && m_state != State::Upload)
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

    // QHttpServer drops a connection whose request it cannot parse by disconnecting every signal
    // of the socket, and leaves it open: answer and close it here.
    void checkStillServed()
    {
        if (m_takenOver || m_readConnection)
            return;
        m_takenOver = true;
        m_readConnection = connect(m_socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
        connect(m_socket, &QAbstractSocket::disconnected, m_socket, &QObject::deleteLater);
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->readAll();
        refuse(400, QStringLiteral("The request cannot be read."));
    }

    HttpGate *m_gate;
    QTcpSocket *m_socket;
    State m_state = State::Head;
    QByteArray m_head;
    qint64 m_remaining = 0;
    bool m_takenOver = false;
    bool m_checkQueued = false;
    qsizetype m_unread = 0;
    QTimer m_timer;
    QTimer m_drainTimer;
    std::shared_ptr<QTemporaryFile> m_file;
    Request m_upload;
    QMetaObject::Connection m_readConnection;
};

void FileBodyWriter::start(QTcpSocket *socket, FileBody body, Done done)
{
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
    connect(socket, &QIODevice::bytesWritten, this, &FileBodyWriter::pump);
    connect(socket, &QAbstractSocket::disconnected, this, [this] { finish(false); });
}

void FileBodyWriter::pump()
{
    if (m_finished)
        return;
    // The next chunk only once the socket holds less than one.
    while (m_remaining > 0 && m_socket->bytesToWrite() < kChunkBytes) {
        const QByteArray chunk = m_body.file->read(std::min(m_remaining, kChunkBytes));
        if (chunk.isEmpty()) {
            qWarning("kestrane-cloud: reading %s stopped %lld bytes before the end: %s",
                qPrintable(m_body.file->fileName()), static_cast<long long>(m_remaining),
                qPrintable(m_body.file->errorString()));
            m_socket->abort();
            finish(false);
            return;
        }
        m_socket->write(chunk);
        m_remaining -= chunk.size();
    }
    if (m_remaining == 0)
        finish(true);
}

void FileBodyWriter::finish(bool complete)
{
    if (m_finished)
        return;
    m_finished = true;
    disconnect(m_socket, nullptr, this, nullptr);
    m_body.file.reset();
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(complete);
}

HttpGate::HttpGate(ServerLimits limits, PolicyLookup policy, Dispatch dispatch, QObject *httpServer,
    QObject *parent)
    : QTcpServer(parent)
    , m_limits(std::move(limits))
    , m_policy(std::move(policy))
    , m_dispatch(std::move(dispatch))
    , m_httpServer(httpServer)
{
}

HttpGate::~HttpGate() = default;

void HttpGate::answered(QTcpSocket *socket)
{
    if (!socket)
        return;
    if (auto *connection
        = socket->findChild<QObject *>(kConnectionName, Qt::FindDirectChildrenOnly))
        static_cast<Connection *>(connection)->answered();
}

QByteArray HttpGate::closingAnswer(const Response &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.wireHeaders()) {
        if (name.compare("connection", Qt::CaseInsensitive) != 0)
            out += name + ": " + value + "\r\n";
    }
    out += "connection: close\r\n\r\n";
    // A file body follows through FileBodyWriter.
    out += response.body;
    return out;
}

void HttpGate::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Connected before QHttpServer connects its own slot, so that the gate sees each byte first.
    new Connection(this, socket);
    addPendingConnection(socket);
}

} // namespace kestrane::cloud
