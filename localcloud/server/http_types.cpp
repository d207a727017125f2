/*
 * Builds answers from in-memory bytes or open files, reads the parts of a request that handlers
 * ask for, and picks the handler by method and path. In-memory answers are built through
 * Response::bytes, and file answers reuse it for the status and type before attaching the file. A
 * stored object goes through fileAnswer, which lets parseRange choose between the whole file, one
 * part and a refusal. The content length is worked out only in wireHeaders, from the body actually
 * attached. Routes are tried in the order they were added, so overlapping patterns depend on that
 * order.
 */
#include "http_types.h"

#include "http/http_request.h"
#include "http/json_object.h"

#include <QFile>
#include <QJsonDocument>

namespace kestrane::cloud
{

QByteArray Request::header(const QByteArray &name) const
{
    return http::headerValue(headers, name);
}

QString Request::queryValue(const QString &key) const
{
    // The first value counts when a key repeats, and a missing key reads the same as an empty one.
    // Percent-encodings are decoded, but a plus sign stays a plus.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString Request::authorization(const QByteArray &scheme) const
{
    const QByteArray value = header(QByteArrayLiteral("authorization")).trimmed();
    const int space = value.indexOf(' ');
    // Covers an empty header and a scheme with no credential after it.
    if (space <= 0)
        return {};
    if (value.left(space).compare(scheme, Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(value.mid(space + 1).trimmed());
}

bool Request::fromOwner() const
{
    // The scheme matches in any case but the credential must match exactly: "bearer owner" passes,
    // "Bearer Owner" does not.
    return authorization(QByteArrayLiteral("Bearer")) == QStringLiteral("owner");
}

std::optional<QJsonObject> Request::jsonBody() const
{
    return http::jsonObjectOf(body);
}

Response Response::json(const QJsonObject &object, int status)
{
    return bytes(QJsonDocument(object).toJson(QJsonDocument::Compact),
        QByteArrayLiteral("application/json; charset=UTF-8"), status);
}

Response Response::bytes(QByteArray body, QByteArray contentType, int status)
{
    Response r;
    r.status = status;
    r.body = std::move(body);
    // An empty type adds no header, which leaves wireHeaders to supply the default one.
    if (!contentType.isEmpty())
        r.headers.append({ QByteArrayLiteral("content-type"), std::move(contentType) });
    return r;
}

Response Response::file(FileBody body, QByteArray contentType, int status)
{
    Response r = bytes({}, std::move(contentType), status);
    r.fileBody = std::move(body);
    return r;
}

Response Response::text(const QString &text, int status)
{
    return bytes(text.toUtf8(), QByteArrayLiteral("text/plain; charset=UTF-8"), status);
}

void Response::setHeader(const QByteArray &name, const QByteArray &value)
{
    http::setHeaderValue(headers, name, value);
}

// Writes *range only when it returns Part, so callers must not read it otherwise.
RangeAnswer parseRange(const QByteArray &header, qint64 size, ByteRange *range)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return RangeAnswer::Whole;
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return RangeAnswer::Whole;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    const auto number = [](const QByteArray &text, qint64 *out) {
        // Eighteen digits always fit in a qint64, so the conversion below cannot overflow; a
        // longer number counts as malformed.
        if (text.isEmpty() || text.size() > 18)
            return false;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return false;
        }
        *out = text.toLongLong();
        return true;
    };
    qint64 first = 0;
    qint64 last = 0;
    if (from.isEmpty()) {
        // The last n bytes.
        qint64 count = 0;
        if (!number(to, &count))
            return RangeAnswer::Whole;
        if (count == 0 || size == 0)
            return RangeAnswer::Unsatisfiable;
        // With size 1000, "bytes=-300" gives 700 to 999, and "bytes=-5000" is clamped to 0 to 999.
        first = std::max<qint64>(0, size - count);
        last = size - 1;
    } else {
        if (!number(from, &first))
            return RangeAnswer::Whole;
        if (to.isEmpty())
            last = size - 1;
        else if (!number(to, &last) || last < first)
            return RangeAnswer::Whole;
        // Also catches an open range whose start is past the end: for size 1000, "bytes=1000-" has
        // last 999 and first 1000. An empty file ends here too.
        if (first >= size)
            return RangeAnswer::Unsatisfiable;
        last = std::min(last, size - 1);
    }
    *range = { first, last };
    return RangeAnswer::Part;
}

std::optional<Response> fileAnswer(const QString &path, const QByteArray &contentType,
    const QByteArray &rangeHeader, const ErrorAnswer &error)
{
    // Opened now: a later replacement of the object does not change the bytes of this answer.
    auto file = std::make_shared<QFile>(path);
    if (!file->exists())
        return std::nullopt;
    if (!file->open(QIODevice::ReadOnly))
        return error(500, QStringLiteral("Cannot read the object: ") + file->errorString());
    const qint64 size = file->size();
    ByteRange part;
    Response response;
    switch (parseRange(rangeHeader, size, &part)) {
    case RangeAnswer::Whole:
        response = Response::file({ file, size }, contentType);
        break;
    case RangeAnswer::Part:
        // FileBody is sent from the file's current position, so the seek must come before the
        // answer is handed over. For 200-499 of 1000 bytes it seeks to 200 and announces 300
        // bytes.
        if (!file->seek(part.first))
            return error(500, QStringLiteral("Cannot read the object: ") + file->errorString());
        response = Response::file({ file, part.length() }, contentType, 206);
        response.setHeader("content-range",
            "bytes " + QByteArray::number(part.first) + '-' + QByteArray::number(part.last) + '/'
                + QByteArray::number(size));
        break;
    case RangeAnswer::Unsatisfiable:
        response = error(416, QStringLiteral("Requested range not satisfiable."));
        response.setHeader("content-range", "bytes */" + QByteArray::number(size));
        break;
    }
    response.setHeader("accept-ranges", "bytes");
    return response;
}

QList<QPair<QByteArray, QByteArray>> Response::wireHeaders() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    bool hasType = false;
    for (const auto &[name, value] : headers) {
        // A length set by a handler is dropped, so that the one appended below is the only one and
        // agrees with the body.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            continue;
        out.append({ name, value });
        hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    if (!hasType && bodyLength() > 0)
        out.append(
            { QByteArrayLiteral("content-type"), QByteArrayLiteral("application/octet-stream") });
    out.append({ QByteArrayLiteral("content-length"), QByteArray::number(bodyLength()) });
    return out;
}

void Router::add(QByteArray method, const QString &pattern, Handler handler, BodyPolicy body)
{
    // Anchoring makes the pattern cover the whole path, so a pattern for "/a" does not take
    // "/a/b".
    m_routes.push_back(Route { std::move(method),
        QRegularExpression(QRegularExpression::anchoredPattern(pattern),
            QRegularExpression::DotMatchesEverythingOption),
        std::move(handler), body });
}

BodyPolicy Router::bodyPolicy(const QByteArray &method, const QString &path) const
{
    // Uses the same order and tests as match, so the body is taken under the policy of the route
    // that will handle the request.
    for (const Route &route : m_routes) {
        if (route.method == method && route.pattern.match(path).hasMatch())
            return route.body;
    }
    return {};
}

const Handler *Router::match(Request &request, bool *pathMatched) const
{
    if (pathMatched)
        *pathMatched = false;
    for (const Route &route : m_routes) {
        const QRegularExpressionMatch m = route.pattern.match(request.path);
        if (!m.hasMatch())
            continue;
        if (pathMatched)
            *pathMatched = true;
        // The search goes on because a later route may take the same path with this method. If
        // none does, pathMatched stays true beside the null result.
        if (route.method != request.method)
            continue;
        // Entry 0 is the whole match and is dropped. Trailing groups that took no part in the
        // match are absent, so the list can be shorter than the pattern's group count.
        request.captures = m.capturedTexts().mid(1);
        // Points into m_routes, so a later add may leave it dangling.
        return &route.handler;
    }
    return nullptr;
}

} // namespace kestrane::cloud
