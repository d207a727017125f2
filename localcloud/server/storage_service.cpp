#include "storage_service.h"

#include "crypto.h"
#include "errors.h"

#include <QCryptographicHash>
#include <QUuid>

namespace kestrane::cloud
{

StorageService::StorageService(
    const DataFolder &folder, const ServerClock &clock, IdentityToolkit &identity)
    : m_folder(folder)
    , m_clock(clock)
    , m_identity(identity)
{
}

void StorageService::addRoutes(Router &router)
{
    router.add("POST", QStringLiteral("/v0/b/([^/]+)/o/?"),
        [this](Request r) { return upload(std::move(r)); });
    router.add("GET", QStringLiteral("/v0/b/([^/]+)/o/(.+)"),
        [this](Request r) { return get(std::move(r)); });
    router.add("DELETE", QStringLiteral("/v0/b/([^/]+)/o/(.+)"),
        [this](Request r) { return remove(std::move(r)); });
}

QString StorageService::objectKey(const QString &bucket, const QString &name) const
{
    return QStringLiteral("storage/")
        + QString::fromLatin1(sha256Hex((bucket + QLatin1Char('\n') + name).toUtf8()));
}

std::optional<QJsonObject> StorageService::metadata(
    const QString &bucket, const QString &name) const
{
    return m_folder.readJson(objectKey(bucket, name) + QStringLiteral(".json"));
}

std::variant<QString, Response> StorageService::caller(const Request &request)
{
    if (request.authorization("Bearer") == QStringLiteral("owner"))
        return QString();
    QString token = request.authorization("Firebase");
    if (token.isEmpty())
        token = request.authorization("Bearer");
    if (token.isEmpty())
        return googleError(401, QStringLiteral("Unauthorized"));
    const auto verified = m_identity.verifyIdToken(token);
    if (std::holds_alternative<QString>(verified))
        return googleError(
            401, QStringLiteral("Invalid Firebase ID token: ") + std::get<QString>(verified));
    const QString uid = std::get<QJsonObject>(verified).value(QStringLiteral("sub")).toString();
    return uid;
}

QJsonObject StorageService::put(
    const QString &bucket, const QString &name, const QByteArray &bytes, const QString &contentType)
{
    const QString key = objectKey(bucket, name);
    const QString now = m_clock.now().toString(Qt::ISODateWithMs);
    const std::optional<QJsonObject> previous = metadata(bucket, name);
    QString downloadToken
        = previous ? previous->value(QStringLiteral("downloadTokens")).toString() : QString();
    if (downloadToken.isEmpty())
        downloadToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString generation = QString::number(m_clock.nowMilliseconds() * 1000);
    QJsonObject meta { { QStringLiteral("name"), name }, { QStringLiteral("bucket"), bucket },
        { QStringLiteral("generation"), generation },
        { QStringLiteral("metageneration"), QStringLiteral("1") },
        { QStringLiteral("contentType"),
            contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType },
        { QStringLiteral("timeCreated"),
            previous ? previous->value(QStringLiteral("timeCreated")).toString() : now },
        { QStringLiteral("updated"), now },
        { QStringLiteral("storageClass"), QStringLiteral("STANDARD") },
        { QStringLiteral("size"), QString::number(bytes.size()) },
        { QStringLiteral("md5Hash"),
            QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64()) },
        { QStringLiteral("contentEncoding"), QStringLiteral("identity") },
        { QStringLiteral("contentDisposition"),
            QStringLiteral("inline; filename*=utf-8''")
                + QString::fromLatin1(
                    QUrl::toPercentEncoding(name.section(QLatin1Char('/'), -1))) },
        { QStringLiteral("etag"), QString::fromLatin1(sha256Hex(bytes).left(24)) },
        { QStringLiteral("downloadTokens"), downloadToken } };
    m_folder.write(key + QStringLiteral(".bin"), bytes);
    m_folder.writeJson(key + QStringLiteral(".json"), meta);
    return meta;
}

QCoro::Task<Response> StorageService::upload(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.queryValue(QStringLiteral("name"));
    if (name.isEmpty())
        co_return googleError(400, QStringLiteral("Invalid request. Missing object name."));
    const auto who = caller(request);
    if (const Response *refused = std::get_if<Response>(&who))
        co_return *refused;
    const QString uid = std::get<QString>(who);
    if (!uid.isEmpty() && !name.startsWith(uid + QLatin1Char('/')))
        co_return googleError(403, QStringLiteral("Permission denied. No WRITE permission."));
    const QByteArray declared = request.header(QByteArrayLiteral("content-length"));
    if (!declared.isEmpty() && declared.toLongLong() != request.body.size())
        co_return googleError(400, QStringLiteral("The content length does not match the body."));
    try {
        co_return Response::json(put(bucket, name, request.body,
            QString::fromUtf8(request.header(QByteArrayLiteral("content-type")))));
    } catch (const std::exception &e) {
        co_return googleError(500, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Response> StorageService::get(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.captures.value(1);
    const std::optional<QJsonObject> meta = metadata(bucket, name);
    const bool media = request.queryValue(QStringLiteral("alt")) == QStringLiteral("media");
    const QString token = request.queryValue(QStringLiteral("token"));
    if (media && !token.isEmpty()) {
        if (!meta
            || !constantTimeEquals(
                meta->value(QStringLiteral("downloadTokens")).toString().toUtf8(), token.toUtf8()))
            co_return googleError(meta ? 403 : 404,
                meta ? QStringLiteral("Permission denied.") : QStringLiteral("Not Found."));
    } else {
        const auto who = caller(request);
        if (const Response *refused = std::get_if<Response>(&who))
            co_return *refused;
        if (!meta)
            co_return googleError(404, QStringLiteral("Not Found."));
    }
    if (!media)
        co_return Response::json(*meta);
    const std::optional<QByteArray> bytes
        = m_folder.read(objectKey(bucket, name) + QStringLiteral(".bin"));
    if (!bytes)
        co_return googleError(404, QStringLiteral("Not Found."));
    co_return Response::bytes(
        *bytes, meta->value(QStringLiteral("contentType")).toString().toUtf8());
}

QCoro::Task<Response> StorageService::remove(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.captures.value(1);
    const auto who = caller(request);
    if (const Response *refused = std::get_if<Response>(&who))
        co_return *refused;
    const QString uid = std::get<QString>(who);
    if (!uid.isEmpty() && !name.startsWith(uid + QLatin1Char('/')))
        co_return googleError(403, QStringLiteral("Permission denied. No WRITE permission."));
    if (!metadata(bucket, name))
        co_return googleError(404, QStringLiteral("Not Found."));
    const QString key = objectKey(bucket, name);
    m_folder.remove(key + QStringLiteral(".json"));
    m_folder.remove(key + QStringLiteral(".bin"));
    Response done;
    done.status = 204;
    co_return done;
}

} // namespace kestrane::cloud
