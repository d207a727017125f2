#pragma once
// Requests and answers as the services of kestrane-cloud see them, and the routing table.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace kestrane::cloud
{

struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, e.g. "/v0/b/bucket/o/a/b.jpg"
    QByteArray rawPath; // the path as sent, percent-encodings kept
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // For a route whose body goes to a file (BodyPolicy::upload): the file that holds the body,
    // whole, and body stays empty. The handler may move the file away; what is left of it is
    // removed once the request is answered.
    QString bodyFile;
    // The parts of the path that the route's pattern captured.
    QStringList captures;

    QByteArray header(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    // The bearer credential of "authorization: <scheme> <credential>" when the scheme matches
    // (case-insensitively); empty otherwise.
    QString authorization(const QByteArray &scheme) const;
    // Whether the request carries the administrator's credential ("authorization: Bearer owner").
    bool fromOwner() const;
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonBody() const;
};

// A body sent from a file as the connection takes it, instead of being held in memory: length
// bytes from the file's current position. The file is open for reading.
struct FileBody {
    std::shared_ptr<QFile> file;
    qint64 length = 0;
};

struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body comes from this file and `body` stays empty.
    std::optional<FileBody> fileBody;

    static Response json(const QJsonObject &object, int status = 200);
    static Response bytes(QByteArray body, QByteArray contentType, int status = 200);
    static Response text(const QString &text, int status);
    static Response file(FileBody body, QByteArray contentType, int status = 200);
    void setHeader(const QByteArray &name, const QByteArray &value);
    qint64 bodyLength() const { return fileBody ? fileBody->length : body.size(); }
    // The headers as they go out: these, "content-type" for a body without one, and
    // "content-length".
    QList<QPair<QByteArray, QByteArray>> wireHeaders() const;
};

// The bytes first … last (inclusive) of a "range" header over a body of `size` bytes.
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 length() const { return last - first + 1; }
    bool operator==(const ByteRange &) const = default;
};
enum class RangeAnswer { Whole, Part, Unsatisfiable };
// Reads one range ("bytes=a-b", "bytes=a-", "bytes=-n"); a missing, malformed or multiple
// range is answered with the whole body, one that lies wholly past the end as unsatisfiable.
RangeAnswer parseRange(const QByteArray &header, qint64 size, ByteRange *range);

// The answer with a stored object's bytes, streamed from its file: the whole (200), or the one
// range a player asks for (206 with its content-range; 416 with the size when the range lies past
// the end), each with "accept-ranges: bytes". nullopt when the file does not exist; error makes
// the answer in the service's own form when it cannot be read (500) and for 416.
using ErrorAnswer = std::function<Response(int status, const QString &message)>;
std::optional<Response> fileAnswer(const QString &path, const QByteArray &contentType,
    const QByteArray &rangeHeader, const ErrorAnswer &error);

// How a route takes the body of its requests. A larger body is refused with 413 before it is
// read.
struct BodyPolicy {
    // The largest body; 0: the server's limit for ordinary requests.
    qint64 maxBytes = 0;
    // The body is written to a file as it arrives (Request::bodyFile), up to the server's upload
    // limit, instead of being held in memory.
    bool toFile = false;

    static BodyPolicy upTo(qint64 bytes) { return { bytes, false }; }
    static BodyPolicy upload() { return { 0, true }; }
};

using Handler = std::function<QCoro::Task<Response>(Request)>;

class Router
{
public:
    // pattern is matched against the whole decoded path (line breaks included); its capture
    // groups become Request::captures.
    void add(QByteArray method, const QString &pattern, Handler handler, BodyPolicy body = {});
    // The handler for the request, with its captures filled in; nullptr when no route matches
    // (methodAllowed tells whether the path matched with another method).
    const Handler *match(Request &request, bool *pathMatched = nullptr) const;
    // The body policy of the route for method and path; the default one when no route takes them.
    BodyPolicy bodyPolicy(const QByteArray &method, const QString &path) const;

private:
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
        BodyPolicy body;
    };
    std::vector<Route> m_routes;
};

} // namespace kestrane::cloud
