/*
 * Serves the object routes of the storage API: each request handler checks the name first, then
 * the caller's rights, and only then touches the data folder. An object is two files under one
 * hashed key, ".bin" with the bytes and ".json" with the metadata, and the metadata file decides
 * whether the object exists. Uploads run through store, which digests the body and then swaps both
 * files without waiting in between; the stored listener hears of the object after that. Downloads
 * of bytes are judged by the download token, everything else by the ID token or the
 * administrator's header.
 */
#include "storage_service.h"

#include "crypto.h"
#include "errors.h"
#include "log_text.h"

#include <QUuid>

namespace kestrane::cloud
{
namespace
{

// Shared by upload, get and remove, so a bad name gets the same 400 in all three.
Response invalidName()
{
    return googleError(400, QStringLiteral("Invalid object name."));
}

} // namespace

// Percent-encoding also turns the slashes of a name into "%2F", so "u1/p1/a.jpg" travels as the
// single path segment "u1%2Fp1%2Fa.jpg". A trailing slash of the base is dropped because the
// appended path brings its own.
QString storageDownloadAddress(
    const QUrl &base, const QString &bucket, const QString &name, const QString &downloadToken)
{
    return base.toString(QUrl::StripTrailingSlash) + QStringLiteral("/v0/b/")
        + QString::fromLatin1(QUrl::toPercentEncoding(bucket)) + QStringLiteral("/o/")
        + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral("?alt=media&token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(downloadToken));
}

StorageService::StorageService(
    const DataFolder &folder, const ServerClock &clock, IdentityToolkit &identity)
    : m_folder(folder)
    , m_clock(clock)
    , m_identity(identity)
{
}

void StorageService::addRoutes(Router &router)
{
    // An upload carries its object name in the query, so this pattern captures the bucket alone.
    // The two routes below capture the bucket as 0 and the name as 1, and their "(.+)" lets a name
    // contain slashes.
    router.add(
        "POST", QStringLiteral("/v0/b/([^/]+)/o/?"),
        [this](Request r) { return upload(std::move(r)); }, BodyPolicy::upload());
    router.add("GET", QStringLiteral("/v0/b/([^/]+)/o/(.+)"),
        [this](Request r) { return get(std::move(r)); });
    router.add("DELETE", QStringLiteral("/v0/b/([^/]+)/o/(.+)"),
        [this](Request r) { return remove(std::move(r)); });
}

bool StorageService::isValidObjectName(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters: 400 characters of three bytes each make 1200
    // bytes and are refused.
    if (name.isEmpty() || name.toUtf8().size() > 1024 || name == QStringLiteral(".")
        || name == QStringLiteral(".."))
        return false;
    return !containsControlCharacter(name);
}

QString StorageService::objectKey(const QString &bucket, const QString &name) const
{
    // Hashing gives a file name of fixed length without slashes, whatever the object is called.
    // The line feed marks the border between bucket and name; as a valid name holds no control
    // character, two different pairs never yield the same text. Callers must therefore have passed
    // isValidObjectName.
    return QStringLiteral("storage/")
        + QString::fromLatin1(sha256Hex((bucket + QLatin1Char('\n') + name).toUtf8()));
}

std::optional<QJsonObject> StorageService::metadata(
    const QString &bucket, const QString &name) const
{
    return m_folder.readJson(objectKey(bucket, name) + QStringLiteral(".json"));
}

std::optional<Response> StorageService::refusedWrite(const Request &request, const QString &name)
{
    const auto who = caller(request);
    if (const Response *refused = std::get_if<Response>(&who))
        return *refused;
    const QString uid = std::get<QString>(who);
    // The slash belongs to the comparison: user "ab" may write "ab/x.jpg" but not "abc/x.jpg". An
    // empty uid stands for the administrator and skips the test.
    if (!uid.isEmpty() && !name.startsWith(uid + QLatin1Char('/')))
        return googleError(403, QStringLiteral("Permission denied. No WRITE permission."));
    return std::nullopt;
}

std::variant<QString, Response> StorageService::caller(const Request &request)
{
    // Must come before the token is read: the administrator's "Bearer owner" would otherwise fall
    // into the Bearer branch below and be verified as an ID token.
    if (request.fromOwner())
        return QString();
    QString token = request.authorization("Firebase");
    if (token.isEmpty())
        token = request.authorization("Bearer");
    if (token.isEmpty())
        return googleError(401, QStringLiteral("Unauthorized"));
    // In this result a QString is an error code, while in the result of caller itself a QString is
    // the uid.
    const auto verified = m_identity.verifyIdToken(token);
    if (std::holds_alternative<QString>(verified))
        return googleError(
            401, QStringLiteral("Invalid Firebase ID token: ") + std::get<QString>(verified));
    const QString uid = std::get<QJsonObject>(verified).value(QStringLiteral("sub")).toString();
    return uid;
}

QCoro::Task<bool> StorageService::mayReadMetadata(QString uid, QString name) const
{
    if (uid.isEmpty() || name.startsWith(uid + QLatin1Char('/')))
        co_return true;
    // The second segment, so "u1/p7/a.jpg" asks about project "p7". A name without a slash gives
    // an empty id and is refused without asking.
    const QString projectId = name.section(QLatin1Char('/'), 1, 1);
    if (!m_membership || projectId.isEmpty())
        co_return false;
    // A copy in the coroutine's own frame keeps the callable alive while its task is suspended,
    // even if setMembership replaces the member meanwhile.
    Membership membership = m_membership;
    QCoro::Task<bool> asking = membership(projectId, uid);
    co_return co_await std::move(asking);
}

QCoro::Task<QJsonObject> StorageService::store(
    QString bucket, QString name, QString file, QString contentType)
{
    // The digests are computed before anything of the object changes, so a failure here leaves an
    // earlier object as it was.
    QCoro::Task<FileDigests> digesting = digestFileInBackground(file);
    const FileDigests digests = co_await std::move(digesting);
    // From here to the end nothing waits, so the bytes and the metadata of the object change
    // together.
    const QString key = objectKey(bucket, name);
    const QString now = m_clock.now().toString(Qt::ISODateWithMs);
    // Read after the wait, so that it reflects any upload of the same name that finished in the
    // meantime. Overwriting keeps the download token and the creation time, and addresses handed
    // out earlier go on working.
    const std::optional<QJsonObject> previous = metadata(bucket, name);
    QString downloadToken
        = previous ? previous->value(QStringLiteral("downloadTokens")).toString() : QString();
    if (downloadToken.isEmpty())
        downloadToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Milliseconds scaled to microseconds: 1700000000000 becomes "1700000000000000". It is sent as
    // text, like the size.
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
        { QStringLiteral("size"), QString::number(digests.size) },
        { QStringLiteral("md5Hash"), QString::fromLatin1(digests.md5.toBase64()) },
        { QStringLiteral("contentEncoding"), QStringLiteral("identity") },
        { QStringLiteral("contentDisposition"),
            QStringLiteral("inline; filename*=utf-8''")
                + QString::fromLatin1(
                    QUrl::toPercentEncoding(name.section(QLatin1Char('/'), -1))) },
        { QStringLiteral("etag"), QString::fromLatin1(digests.sha256.toHex().left(24)) },
        { QStringLiteral("downloadTokens"), downloadToken } };
    // Bytes first, metadata second: if adopting the file throws, no metadata is written for bytes
    // that are not there.
    m_folder.adopt(key + QStringLiteral(".bin"), file);
    m_folder.writeJson(key + QStringLiteral(".json"), meta);
    co_return meta;
}

QCoro::Task<Response> StorageService::upload(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.queryValue(QStringLiteral("name"));
    if (name.isEmpty())
        co_return googleError(400, QStringLiteral("Invalid request. Missing object name."));
    if (!isValidObjectName(name))
        co_return invalidName();
    if (std::optional<Response> refused = refusedWrite(request, name))
        co_return std::move(*refused);
    // store needs the body as a file, which the upload policy of the route provides; an empty path
    // means there is nothing to adopt.
    if (request.bodyFile.isEmpty())
        co_return googleError(500, QStringLiteral("The upload came without its body."));
    try {
        QCoro::Task<QJsonObject> storing = store(bucket, name, request.bodyFile,
            QString::fromUtf8(request.header(QByteArrayLiteral("content-type"))));
        const QJsonObject meta = co_await std::move(storing);
        // Called once both files are in place, so the listener can use the token at once.
        if (m_stored)
            m_stored(bucket, name, meta.value(QStringLiteral("downloadTokens")).toString());
        co_return Response::json(meta);
    } catch (const std::exception &e) {
        co_return googleError(500, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Response> StorageService::get(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.captures.value(1);
    if (!isValidObjectName(name))
        co_return invalidName();
    const bool media = request.queryValue(QStringLiteral("alt")) == QStringLiteral("media");
    std::optional<QJsonObject> meta;
    if (media) {
        // The bytes: for the holder of the download token.
        const QString token = request.queryValue(QStringLiteral("token"));
        // Decided before the lookup, so a request without a token gets 403 whether or not the
        // object exists.
        if (token.isEmpty() && !request.fromOwner())
            co_return googleError(
                403, QStringLiteral("Permission denied. The object's bytes need its token."));
        meta = metadata(bucket, name);
        if (!meta)
            co_return googleError(404, QStringLiteral("Not Found."));
        // The comparison takes the same time wherever the first difference lies, so timing does
        // not tell how much of a token was right.
        if (!request.fromOwner()
            && !constantTimeEquals(
                meta->value(QStringLiteral("downloadTokens")).toString().toUtf8(), token.toUtf8()))
            co_return googleError(403, QStringLiteral("Permission denied."));
        std::optional<Response> bytes = fileAnswer(
            m_folder.root() + QLatin1Char('/') + objectKey(bucket, name) + QStringLiteral(".bin"),
            meta->value(QStringLiteral("contentType")).toString().toUtf8(), request.header("range"),
            googleError);
        // No answer from the file becomes 404, even though the metadata was found.
        co_return bytes ? std::move(*bytes) : googleError(404, QStringLiteral("Not Found."));
    }
    const auto who = caller(request);
    if (const Response *refused = std::get_if<Response>(&who))
        co_return *refused;
    // Permission comes before the lookup here: a caller without the right gets 403 for present and
    // absent objects alike.
    QCoro::Task<bool> asking = mayReadMetadata(std::get<QString>(who), name);
    if (!co_await std::move(asking))
        co_return googleError(403, QStringLiteral("Permission denied. No READ permission."));
    meta = metadata(bucket, name);
    if (!meta)
        co_return googleError(404, QStringLiteral("Not Found."));
    co_return Response::json(*meta);
}

QCoro::Task<Response> StorageService::remove(Request request)
{
    const QString bucket = request.captures.value(0);
    const QString name = request.captures.value(1);
    if (!isValidObjectName(name))
        co_return invalidName();
    if (std::optional<Response> refused = refusedWrite(request, name))
        co_return std::move(*refused);
    if (!metadata(bucket, name))
        co_return googleError(404, QStringLiteral("Not Found."));
    const QString key = objectKey(bucket, name);
    // The metadata goes first, because get and remove take its absence as "not found": the object
    // is gone from this moment, even if the bytes are still to be deleted.
    m_folder.remove(key + QStringLiteral(".json"));
    m_folder.remove(key + QStringLiteral(".bin"));
    Response done;
    done.status = 204;
    co_return done;
}

} // namespace kestrane::cloud
