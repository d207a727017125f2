/*
 * Addresses objects in a storage bucket over REST and uploads, describes, downloads and deletes
 * them. The storage client and the references it hands out share one Impl, which holds the app and
 * the options and builds the object addresses. Each transfer passes through Impl::send(), which
 * adds the ID token when the request has no authorization header and turns failed answers and
 * transport errors into StorageException. Downloading takes two requests: the metadata is read
 * first for its download token, and the bytes are then fetched from the address built with it.
 */
#include "firebase/storage/firebase_storage.h"

#include "config/settings.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/token_provider.h"
#include "http/http_client.h"

#include <QUrlQuery>

namespace kestrane::firebase
{

// The code is passed on as a copy and not moved, because statusOfCode(code) reads it in the same
// argument list and the order of evaluation is not fixed.
StorageException::StorageException(QString code, QString message, int httpStatus)
    : StorageException(code, message, httpStatus, statusOfCode(code))
{
}

// The base class is initialised before the members, so code is still whole when the text is joined
// and is moved only afterwards. The code "unauthorized" with the message "No" gives
// "[unauthorized] No".
StorageException::StorageException(
    QString code, QString message, int httpStatus, RemoteStatus status)
    : RemoteError(status, message, QStringLiteral("[") + code + QStringLiteral("] ") + message)
    , m_code(std::move(code))
    , m_httpStatus(httpStatus)
{
}

// "unknown" and "no-download-url" end as Other. Timeout is never returned from here; send() passes
// it explicitly through the four-argument constructor.
RemoteStatus StorageException::statusOfCode(const QString &code)
{
    if (code == QLatin1String("retry-limit-exceeded"))
        return RemoteStatus::Network;
    if (code == QLatin1String("unauthenticated"))
        return RemoteStatus::Unauthenticated;
    if (code == QLatin1String("object-not-found"))
        return RemoteStatus::NotFound;
    if (code == QLatin1String("unauthorized") || code == QLatin1String("invalid-url"))
        return RemoteStatus::Refused;
    return RemoteStatus::Other;
}

StorageMetadata StorageMetadata::fromJson(const QJsonObject &o)
{
    StorageMetadata m;
    m.bucket = o.value(QStringLiteral("bucket")).toString();
    m.fullPath = o.value(QStringLiteral("name")).toString();
    const QJsonValue size = o.value(QStringLiteral("size"));
    // The size may come as a JSON string, as 64-bit integers often do, or as a number: "1024" and
    // 1024 both give 1024. A missing or unreadable size gives 0.
    m.size = size.isString() ? size.toString().toLongLong() : size.toInteger();
    m.contentType = o.value(QStringLiteral("contentType")).toString();
    m.md5Hash = o.value(QStringLiteral("md5Hash")).toString();
    m.downloadTokens = o.value(QStringLiteral("downloadTokens")).toString();
    m.raw = o;
    return m;
}

StorageOptions StorageOptions::forApp(const FirebaseApp &app)
{
    StorageOptions o;
    o.bucket = app.options().storageBucket;
    // Trimming makes a value of blanks count as unset, since base() tests only for an empty host.
    o.emulatorHost = qEnvironmentVariable("FIREBASE_STORAGE_EMULATOR_HOST").trimmed();
    // The host already in the structure is handed over as the fallback for the setting.
    o.productionHost = config::setting(QStringLiteral("storage.host"), o.productionHost);
    o.tokenProvider = FirebaseAuth::instance().tokenProvider();
    return o;
}

// Shared by the client and its references, so a reference stays usable after the client is gone.
// The app is held by reference only and must outlive them all.
struct FirebaseStorage::Impl {
    FirebaseApp &app;
    StorageOptions options;

    // A non-empty emulator host takes precedence over the production host and also switches from
    // https to plain http.
    QString base() const
    {
        return options.emulatorHost.isEmpty() ? QStringLiteral("https://") + options.productionHost
                                              : QStringLiteral("http://") + options.emulatorHost;
    }
    QString bucketOr(const QString &bucket) const
    {
        return bucket.isEmpty() ? options.bucket : bucket;
    }
    // Slashes are encoded too, so a whole object name stays a single path segment: "thumbs/A
    // 1.jpg" becomes "thumbs%2FA%201.jpg".
    static QString encoded(const QString &s)
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(s));
    }

    // The bucket comes first here, while the public objectUrl() takes the name first; both are
    // strings, so a swap would compile. fromEncoded() is used because the parts are already
    // percent-encoded.
    QUrl objectUrl(const QString &bucket, const QString &name) const
    {
        return QUrl::fromEncoded((base() + QStringLiteral("/v0/b/") + encoded(bucketOr(bucket))
            + QStringLiteral("/o/") + encoded(name))
                                     .toLatin1());
    }

    // Maps an unsuccessful answer to an exception; path serves only for the message text.
    static StorageException failure(const http::HttpResponse &response, const QString &path)
    {
        switch (response.status) {
        case 401:
            return StorageException(QStringLiteral("unauthenticated"),
                QStringLiteral("User is unauthenticated, please authenticate and try again."), 401);
        case 403:
            return StorageException(QStringLiteral("unauthorized"),
                QStringLiteral("User is not authorized to perform the desired action on '%1'.")
                    .arg(path),
                403);
        case 404:
            return StorageException(QStringLiteral("object-not-found"),
                QStringLiteral("Object '%1' does not exist.").arg(path), 404);
        default: {
            // The first 500 bytes of the body are the fallback text. They are replaced only when
            // the body is JSON with a string at error.message, since toString(message) returns the
            // fallback otherwise.
            QString message = QString::fromUtf8(response.body.left(500));
            if (const std::optional<QJsonObject> body = response.jsonObject())
                message = body->value(QStringLiteral("error"))
                              .toObject()
                              .value(QStringLiteral("message"))
                              .toString(message);
            return StorageException(QStringLiteral("unknown"), message, response.status);
        }
        }
    }

    // Static, with the Impl taken as a shared pointer by value: the coroutine's frame then keeps
    // it alive across the waits, even if the caller drops its reference meanwhile.
    static QCoro::Task<http::HttpResponse> send(
        std::shared_ptr<Impl> self, http::HttpRequest request, QString path)
    {
        // A header set by the caller wins, so an upload that already carries its token does not
        // ask the provider again.
        if (!request.hasHeader(QByteArrayLiteral("authorization"))) {
            QCoro::Task<QString> getting = currentToken(self->options.tokenProvider);
            const QString token = co_await std::move(getting);
            // An empty token sends the request without the header, leaving it to the service to
            // accept or refuse an anonymous caller.
            if (!token.isEmpty())
                request.setHeader(QByteArrayLiteral("authorization"),
                    QByteArrayLiteral("Firebase ") + token.toUtf8());
        }
        http::HttpResponse response;
        try {
            QCoro::Task<http::HttpResponse> sending = self->app.http().send(std::move(request));
            response = co_await std::move(sending);
        } catch (const http::HttpError &e) {
            // No HTTP status exists here, hence 0. A time-out and other transport errors share the
            // code and differ only in the remote status.
            throw StorageException(QStringLiteral("retry-limit-exceeded"), e.message(), 0,
                e.kind() == http::HttpError::Kind::Timeout ? RemoteStatus::Timeout
                                                           : RemoteStatus::Network);
        }
        if (!response.isSuccess())
            throw failure(response, path);
        co_return response;
    }
};

FirebaseStorage::FirebaseStorage(FirebaseApp &app, StorageOptions options)
    : d(std::make_shared<Impl>(Impl { app, std::move(options) }))
{
    app.markUsed();
}

FirebaseStorage &FirebaseStorage::instance()
{
    // Built once, on the first call, with the options as they are then; later changes to the
    // settings or the environment do not reach it. It is never deleted, so the returned reference
    // stays valid until the process ends.
    static FirebaseStorage *storage = [] {
        FirebaseApp &app = FirebaseApp::defaultApp();
        return new FirebaseStorage(app, StorageOptions::forApp(app));
    }();
    return *storage;
}

const QString &FirebaseStorage::bucket() const
{
    return d->options.bucket;
}

StorageReference FirebaseStorage::ref(const QString &path) const
{
    // Leading slashes are dropped, so "/a/b" and "a/b" name the same object. An empty path gives a
    // reference to the bucket's root, to which child() can add.
    QString clean = path;
    while (clean.startsWith(QLatin1Char('/')))
        clean.remove(0, 1);
    return StorageReference(d, d->options.bucket, clean);
}

StorageReference FirebaseStorage::refFromUrl(const QString &url) const
{
    if (url.startsWith(QStringLiteral("gs://"))) {
        const QString rest = url.mid(5);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash <= 0)
            return StorageReference(d, rest, QString());
        return StorageReference(d, rest.left(slash), rest.mid(slash + 1));
    }
    const QUrl parsed(url);
    // The path is kept encoded until it has been split. Decoding first would turn the %2F inside a
    // name into slashes, and a name containing "/o/" could no longer be told from the separator.
    // The query is not part of the path, so a download token is dropped.
    const QString path = QString::fromLatin1(parsed.path(QUrl::FullyEncoded).toLatin1());
    static const QString marker = QStringLiteral("/v0/b/");
    const qsizetype start = path.indexOf(marker);
    const qsizetype objects = path.indexOf(QStringLiteral("/o/"), start + marker.size());
    // This check must come before the cuts below, which rely on both positions being found.
    if (!parsed.isValid()
        || (parsed.scheme() != QStringLiteral("http") && parsed.scheme() != QStringLiteral("https"))
        || start < 0 || objects < 0)
        throw StorageException(QStringLiteral("invalid-url"),
            QStringLiteral("The address '%1' names no stored object.").arg(url));
    // For "/v0/b/photos/o/thumbs%2FA.jpg", start is 0 and objects is 12. The bucket is the 6
    // characters from index 6, "photos", and the name is everything from index 15, decoded to
    // "thumbs/A.jpg".
    const QString bucket = QUrl::fromPercentEncoding(
        path.mid(start + marker.size(), objects - start - marker.size()).toLatin1());
    const QString name = QUrl::fromPercentEncoding(path.mid(objects + 3).toLatin1());
    return StorageReference(d, bucket, name);
}

QUrl FirebaseStorage::uploadUrl(const QString &name, const QString &bucket) const
{
    // The name travels in the query here, unlike in objectUrl(); encoding keeps an "&" or "#" in
    // it from ending the value early.
    return QUrl::fromEncoded((d->base() + QStringLiteral("/v0/b/")
        + Impl::encoded(d->bucketOr(bucket)) + QStringLiteral("/o?name=") + Impl::encoded(name))
                                 .toLatin1());
}

QUrl FirebaseStorage::objectUrl(const QString &name, const QString &bucket) const
{
    return d->objectUrl(bucket, name);
}

QUrl FirebaseStorage::downloadUrl(
    const QString &name, const QString &token, const QString &bucket) const
{
    QUrl url = d->objectUrl(bucket, name);
    // The token is encoded beforehand, so the query is given in StrictMode, which does no repair
    // of the text.
    url.setQuery(QStringLiteral("alt=media&token=") + Impl::encoded(token), QUrl::StrictMode);
    return url;
}

http::HttpRequest FirebaseStorage::uploadRequest(
    const QString &name, QByteArray bytes, const QString &idToken, const QString &contentType) const
{
    http::HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    // This targets the default bucket; putData() replaces the address when it uploads for a
    // reference.
    request.url = uploadUrl(name);
    request.setHeader(
        QByteArrayLiteral("authorization"), QByteArrayLiteral("Firebase ") + idToken.toUtf8());
    // The length has to be taken before the bytes are moved into the body below.
    request.setHeader(QByteArrayLiteral("content-length"), QByteArray::number(bytes.size()));
    if (!contentType.isEmpty())
        request.setHeader(QByteArrayLiteral("content-type"), contentType.toUtf8());
    request.body = std::move(bytes);
    return request;
}

StorageReference::StorageReference(
    std::shared_ptr<FirebaseStorage::Impl> storage, QString bucket, QString path)
    : m_storage(std::move(storage))
    , m_bucket(std::move(bucket))
    , m_path(std::move(path))
{
}

QString StorageReference::name() const
{
    // The part after the last slash: "thumbs/A001.jpg" gives "A001.jpg", and a path without a
    // slash is returned whole.
    return m_path.section(QLatin1Char('/'), -1);
}

StorageReference StorageReference::child(const QString &path) const
{
    // Under the root no slash is put in front, as it would become part of the object's name.
    QString joined = m_path.isEmpty() ? path : m_path + QLatin1Char('/') + path;
    return StorageReference(m_storage, m_bucket, joined);
}

QCoro::Task<StorageMetadata> StorageReference::putData(QByteArray bytes, QString contentType) const
{
    // The members are copied before the first wait: a coroutine does not keep the object it was
    // called on alive, and a reference is often a temporary.
    std::shared_ptr<FirebaseStorage::Impl> storage = m_storage;
    const QString bucket = m_bucket;
    const QString path = m_path;
    QCoro::Task<QString> getting = currentToken(storage->options.tokenProvider);
    const QString token = co_await std::move(getting);
    // A short-lived client with the same app and options, made only to reuse the request and
    // address builders.
    FirebaseStorage client(storage->app, storage->options);
    http::HttpRequest request = client.uploadRequest(path, std::move(bytes), token, contentType);
    // The reference may belong to another bucket than the default one that uploadRequest() used.
    request.url = client.uploadUrl(path, bucket);
    // uploadRequest() sets the header even for an empty token. Without this removal send() would
    // find it present and pass on "Firebase " with nothing after it.
    if (token.isEmpty())
        request.headers.removeIf([](const auto &h) { return h.first == "authorization"; });
    QCoro::Task<http::HttpResponse> sending
        = FirebaseStorage::Impl::send(storage, std::move(request), path);
    const http::HttpResponse response = co_await std::move(sending);
    // An upload that succeeds with a body that is not JSON yields empty metadata and no exception,
    // unlike getMetadata().
    co_return StorageMetadata::fromJson(response.jsonObject().value_or(QJsonObject()));
}

QCoro::Task<StorageMetadata> StorageReference::getMetadata() const
{
    std::shared_ptr<FirebaseStorage::Impl> storage = m_storage;
    const QString path = m_path;
    QCoro::Task<http::HttpResponse> sending = FirebaseStorage::Impl::send(
        storage, http::HttpRequest::get(storage->objectUrl(m_bucket, path)), path);
    const http::HttpResponse response = co_await std::move(sending);
    const std::optional<QJsonObject> body = response.jsonObject();
    // Reached only for a successful status, as send() has already thrown for the others.
    if (!body)
        throw StorageException(QStringLiteral("unknown"),
            QStringLiteral("The metadata answer is not JSON"), response.status);
    co_return StorageMetadata::fromJson(*body);
}

QCoro::Task<QUrl> StorageReference::getDownloadURL() const
{
    std::shared_ptr<FirebaseStorage::Impl> storage = m_storage;
    const QString bucket = m_bucket;
    const QString path = m_path;
    QCoro::Task<StorageMetadata> reading = getMetadata();
    const StorageMetadata metadata = co_await std::move(reading);
    // The field can list several tokens separated by commas, and the first is used: "t1,t2" gives
    // "t1". An empty field gives an empty token, which is refused below.
    const QString token = metadata.downloadTokens.section(QLatin1Char(','), 0, 0);
    if (token.isEmpty())
        throw StorageException(QStringLiteral("no-download-url"),
            QStringLiteral("The object '%1' has no download token.").arg(path));
    FirebaseStorage client(storage->app, storage->options);
    co_return client.downloadUrl(path, token, bucket);
}

// An object without a download token fails here with "no-download-url", even if its metadata can
// be read. The whole content is held in memory.
QCoro::Task<QByteArray> StorageReference::getData() const
{
    std::shared_ptr<FirebaseStorage::Impl> storage = m_storage;
    const QString path = m_path;
    // The bytes come from the download address, which carries the object's token.
    QCoro::Task<QUrl> asking = getDownloadURL();
    const QUrl url = co_await std::move(asking);
    QCoro::Task<http::HttpResponse> sending
        = FirebaseStorage::Impl::send(storage, http::HttpRequest::get(url), path);
    const http::HttpResponse response = co_await std::move(sending);
    co_return response.body;
}

// The request starts as a GET and only its method is changed. The answer's body is ignored; a
// missing object surfaces as "object-not-found", thrown by send().
QCoro::Task<> StorageReference::deleteObject() const
{
    std::shared_ptr<FirebaseStorage::Impl> storage = m_storage;
    const QString path = m_path;
    http::HttpRequest request = http::HttpRequest::get(storage->objectUrl(m_bucket, path));
    request.method = QByteArrayLiteral("DELETE");
    QCoro::Task<http::HttpResponse> sending
        = FirebaseStorage::Impl::send(storage, std::move(request), path);
    co_await std::move(sending);
}

} // namespace kestrane::firebase
