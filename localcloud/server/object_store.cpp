/*
 * Stores and serves objects whose addresses carry their own permission: an expiry time and a
 * signature in the query. The signing route and signedUrl produce such addresses, and both PUT and
 * GET pass through check, which recomputes the signature before a file is touched. Signing and
 * checking share one signature function and one key rule, so a change to either affects addresses
 * already handed out. Keys never appear on disk; each maps to a file named by its hash.
 */
#include "object_store.h"

#include "crypto.h"
#include "errors.h"
#include "log_text.h"

#include <QJsonObject>

namespace kestrane::cloud
{
namespace
{

const QString kPrefix = QStringLiteral("/objectstore/v1/");

// Only the message is escaped for XML, so code must be a plain word. Both values go into one arg
// call, which keeps a "%1" inside the message from being replaced.
Response xmlError(int status, const QString &code, const QString &message)
{
    const QString body
        = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><Error><Code>%1</Code>"
                         "<Message>%2</Message></Error>")
              .arg(code, message.toHtmlEscaped());
    return Response::bytes(
        body.toUtf8(), QByteArrayLiteral("application/xml; charset=UTF-8"), status);
}

// The line breaks keep the fields apart, and validKey refuses keys that contain one, so two
// different requests cannot yield the same signed text.
QByteArray signature(
    const QByteArray &secret, const QByteArray &method, const QString &key, qint64 expires)
{
    return hmacSha256(secret, method + '\n' + key.toUtf8() + '\n' + QByteArray::number(expires))
        .toHex();
}

bool validKey(const QString &key)
{
    // The limit counts UTF-8 bytes, not characters: 400 characters of three bytes each make 1200
    // and are refused.
    if (key.isEmpty() || key.toUtf8().size() > 1024 || containsControlCharacter(key))
        return false;
    // Splitting yields an empty segment for a leading, trailing or doubled slash, so "a//b" fails
    // as "a", "", "b".
    for (const QString &segment : key.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral(".."))
            return false;
    }
    return true;
}

} // namespace

ObjectStore::ObjectStore(const DataFolder &folder, const ServerClock &clock)
    : m_folder(folder)
    , m_clock(clock)
{
}

void ObjectStore::addRoutes(Router &router)
{
    // The upload policy belongs to PUT alone; put relies on finding the body in a file.
    router.add(
        "PUT", kPrefix + QStringLiteral("(.+)"), [this](Request r) { return put(std::move(r)); },
        BodyPolicy::upload());
    router.add(
        "GET", kPrefix + QStringLiteral("(.+)"), [this](Request r) { return get(std::move(r)); });
    router.add("POST", QStringLiteral("/emulator/v1/objectstore:sign"),
        [this](Request r) { return sign(std::move(r)); });
}

// Hashing gives a flat name of fixed length whatever slashes or length the key has. The key cannot
// be read back from the name.
QString ObjectStore::file(const QString &key) const
{
    return QStringLiteral("objectstore/") + QString::fromLatin1(sha256Hex(key.toUtf8()))
        + QStringLiteral(".bin");
}

// Neither the key nor the lifetime is checked here; the signing route does that before it calls.
// The base address must have been set by then, since only its path and query are replaced.
QUrl ObjectStore::signedUrl(const QByteArray &method, const QString &key, int lifetimeSeconds) const
{
    const qint64 expires = m_clock.nowSeconds() + lifetimeSeconds;
    QUrl url = m_base;
    url.setPath(kPrefix + key);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("expires"), QString::number(expires));
    query.addQueryItem(QStringLiteral("signature"),
        QString::fromLatin1(signature(m_folder.secret(), method, key, expires)));
    url.setQuery(query);
    return url;
}

std::optional<Response> ObjectStore::check(const Request &request) const
{
    const QString key = request.captures.value(0);
    if (!validKey(key))
        return xmlError(
            400, QStringLiteral("InvalidArgument"), QStringLiteral("Invalid object name."));
    bool ok = false;
    const qint64 expires = request.queryValue(QStringLiteral("expires")).toLongLong(&ok);
    const QByteArray given = request.queryValue(QStringLiteral("signature")).toLatin1();
    if (!ok || given.isEmpty())
        return xmlError(400, QStringLiteral("AuthorizationQueryParametersError"),
            QStringLiteral("The address is not signed."));
    // The signature is compared before the expiry, so the time quoted in the expiry answer is one
    // that was really signed. The method comes from the request itself, so an address signed for
    // GET fails here on a PUT.
    if (!constantTimeEquals(signature(m_folder.secret(), request.method, key, expires), given))
        return xmlError(403, QStringLiteral("SignatureDoesNotMatch"),
            QStringLiteral(
                "The request signature we calculated does not match the signature you provided."));
    // The expiry second itself is already too late: signed at 1000 for 900 seconds, an address
    // works up to 1899 and is refused at 1900.
    if (expires <= m_clock.nowSeconds())
        return xmlError(400, QStringLiteral("ExpiredToken"),
            QStringLiteral("The provided token has expired. Request signature expired at: ")
                + QDateTime::fromSecsSinceEpoch(expires, Qt::UTC).toString(Qt::ISODate));
    return std::nullopt;
}

QCoro::Task<Response> ObjectStore::put(Request request)
{
    if (std::optional<Response> refused = check(request))
        co_return std::move(*refused);
    if (request.bodyFile.isEmpty())
        co_return xmlError(500, QStringLiteral("InternalError"),
            QStringLiteral("The upload came without its body."));
    std::optional<QByteArray> etag;
    try {
        // The digest is finished before adopt is given the upload's path. A failure in either step
        // ends in the catch below, so the listener is not told.
        QCoro::Task<FileDigests> digesting = digestFileInBackground(request.bodyFile);
        const FileDigests digests = co_await std::move(digesting);
        m_folder.adopt(file(request.captures.value(0)), request.bodyFile);
        // Half of the 64 hex digits of the SHA-256 are kept, so the tag is not an MD5 of the
        // content.
        etag = digests.sha256.toHex().left(32);
    } catch (const std::exception &e) {
        co_return xmlError(500, QStringLiteral("InternalError"), QString::fromUtf8(e.what()));
    }
    if (m_stored)
        m_stored(request.captures.value(0));
    Response done;
    done.status = 200;
    done.setHeader("etag", '"' + *etag + '"');
    co_return done;
}

QCoro::Task<Response> ObjectStore::get(Request request)
{
    if (std::optional<Response> refused = check(request))
        co_return std::move(*refused);
    std::optional<Response> bytes = fileAnswer(
        m_folder.root() + QLatin1Char('/') + file(request.captures.value(0)),
        QByteArrayLiteral("application/octet-stream"), request.header("range"),
        [](int status, const QString &message) {
            return xmlError(status,
                status == 416 ? QStringLiteral("InvalidRange") : QStringLiteral("InternalError"),
                message);
        });
    // An empty result means there is no file for the key; range and read errors arrive as ready
    // XML answers through the callback above.
    if (!bytes)
        co_return xmlError(
            404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."));
    co_return std::move(*bytes);
}

QCoro::Task<Response> ObjectStore::sign(Request request)
{
    if (!request.fromOwner())
        co_return googleError(403, QStringLiteral("Only the administrator signs addresses"));
    // A body that is not JSON becomes an empty object and ends in the 400 below, as its method is
    // empty.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QByteArray method = body.value(QStringLiteral("method")).toString().toUpper().toLatin1();
    const QString key = body.value(QStringLiteral("key")).toString();
    // A missing or non-integer lifetime falls back to 900, while an explicit 0 or a negative
    // number is refused.
    const int lifetime = body.value(QStringLiteral("expiresInSeconds")).toInt(900);
    if ((method != "PUT" && method != "GET") || !validKey(key) || lifetime <= 0)
        co_return googleError(400,
            QStringLiteral(
                "Give \"method\" (PUT or GET), \"key\" and a positive \"expiresInSeconds\""));
    co_return Response::json(
        { { QStringLiteral("url"), signedUrl(method, key, lifetime).toString() } });
}

} // namespace kestrane::cloud
