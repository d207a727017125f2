#include "features/browser/thumbnail_cache.h"
#include "utils/loggers.h"

#include "async/tasks.h"
#include "firebase/storage/firebase_storage.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QRecursiveMutex>
#include <QStandardPaths>

#include <coroutine>
#include <exception>
#include <stdexcept>
#include <vector>

namespace kestrane::browser
{
namespace
{

ThumbnailCache *g_installed = nullptr;

logging::Logger &log()
{
    return utils::logger(utils::kThumbnailCacheLogger);
}

QNetworkDiskCache *diskCache(QObject *owner, const QString &folder, qint64 maximumBytes)
{
    auto *cache = new QNetworkDiskCache(owner);
    cache->setCacheDirectory(folder);
    cache->setMaximumCacheSize(maximumBytes);
    return cache;
}

// The key a file is kept under: the address itself; a bare storage path in a scheme of its own.
QUrl cacheKey(const QString &address)
{
    if (address.contains(QStringLiteral("://")))
        return QUrl(address);
    return QUrl::fromEncoded(QByteArrayLiteral("storage-path:") + QUrl::toPercentEncoding(address));
}

// What a fetch resumed after its cache went throws instead of touching it.
[[noreturn]] void closed()
{
    throw std::runtime_error("The thumbnail cache was closed");
}

QCoro::Task<QString> lookUp(firebase::FirebaseStorage *storage, QString address)
{
    const firebase::StorageReference object = address.contains(QStringLiteral("://"))
        ? storage->refFromUrl(address)
        : storage->ref(address);
    auto asking = object.getDownloadURL();
    const QUrl url = co_await std::move(asking);
    co_return url.toString(QUrl::FullyEncoded);
}

} // namespace

ThumbnailCache::ThumbnailCache(Options options)
    : m_folder(options.folder)
    , m_resolve(std::move(options.resolve))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_owner(std::make_unique<QObject>())
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    m_direct
        = diskCache(m_owner.get(), m_folder + QStringLiteral("/imageCache"), options.maximumBytes);
    m_storage = diskCache(
        m_owner.get(), m_folder + QStringLiteral("/firebaseCache"), options.maximumBytes);
    if (!m_resolve)
        m_resolve = [](QString address) {
            return lookUp(&firebase::FirebaseStorage::instance(), std::move(address));
        };
}

ThumbnailCache::~ThumbnailCache()
{
    // Fetches under way find the cache gone when they resume; their downloads end now (each
    // reply says so at once, its fetch resumes on a later turn of the event loop).
    m_alive.reset();
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

ThumbnailCache &ThumbnailCache::instance()
{
    if (g_installed)
        return *g_installed;
    static ThumbnailCache *cache = new ThumbnailCache(Options {});
    return *cache;
}

void ThumbnailCache::setInstance(ThumbnailCache *cache)
{
    g_installed = cache;
}

ThumbnailCache::Resolver ThumbnailCache::storageResolver(firebase::FirebaseStorage &storage)
{
    return [storage = &storage](QString address) { return lookUp(storage, std::move(address)); };
}

bool ThumbnailCache::loadsDirectly(const QString &address)
{
    if (address.startsWith(QStringLiteral("https://")))
        return true;
    // The local stack's own addresses.
    const QUrl url(address);
    return url.scheme() == QStringLiteral("http") && url.host() == QStringLiteral("127.0.0.1");
}

// A lookup that is under way; later askers of the same address wait for it.
struct ThumbnailCache::Lookup {
    bool done = false;
    QUrl url;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;

    struct Awaiter {
        std::shared_ptr<Lookup> lookup;
        bool await_ready() const noexcept { return lookup->done; }
        void await_suspend(std::coroutine_handle<> h) { lookup->waiting.push_back(h); }
        void await_resume() const { }
    };
};

QCoro::Task<QUrl> ThumbnailCache::downloadAddress(QString address)
{
    if (loadsDirectly(address))
        co_return QUrl(address);
    const auto known = m_resolved.constFind(address);
    if (known != m_resolved.constEnd())
        co_return *known;
    const std::weak_ptr<Alive> alive = m_alive;
    if (const std::shared_ptr<Lookup> running = m_lookupsRunning.value(address)) {
        co_await Lookup::Awaiter { running };
        if (alive.expired())
            closed();
        if (running->error)
            std::rethrow_exception(running->error);
        co_return running->url;
    }
    auto lookup = std::make_shared<Lookup>();
    m_lookupsRunning.insert(address, lookup);
    ++m_lookups;
    try {
        auto resolving = m_resolve(address);
        const QUrl url = QUrl(co_await std::move(resolving));
        if (alive.expired())
            closed();
        if (!url.isValid() || !loadsDirectly(url.toString()))
            throw std::runtime_error(
                "The storage answered no download address for " + address.toStdString());
        m_resolved.insert(address, url);
        lookup->url = url;
    } catch (...) {
        lookup->error = std::current_exception();
    }
    if (!alive.expired())
        m_lookupsRunning.remove(address);
    lookup->done = true;
    for (std::coroutine_handle<> h : std::exchange(lookup->waiting, {}))
        h.resume();
    if (lookup->error)
        std::rethrow_exception(lookup->error);
    co_return lookup->url;
}

QCoro::Task<QByteArray> ThumbnailCache::fetch(QString address)
{
    if (address.isEmpty())
        throw std::runtime_error("No address");
    QNetworkDiskCache *cache = loadsDirectly(address) ? m_direct : m_storage;
    const QUrl key = cacheKey(address);
    if (std::unique_ptr<QIODevice> kept { cache->data(key) })
        co_return kept->readAll();

    const std::weak_ptr<Alive> alive = m_alive;
    auto resolving = downloadAddress(address);
    const QUrl url = co_await std::move(resolving);
    if (alive.expired())
        closed();
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = m_network->get(request);
    co_await qCoro(reply.data()).waitForFinished();
    if (alive.expired())
        closed();
    if (!reply)
        throw std::runtime_error("The download was dropped");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw std::runtime_error(
            QStringLiteral("Loading the picture %1 failed (%2): %3")
                .arg(key.toString(), QString::number(status), reply->errorString())
                .toStdString());
    const QByteArray bytes = reply->readAll();
    ++m_downloads;

    QNetworkCacheMetaData meta;
    meta.setUrl(key);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    QNetworkCacheMetaData::RawHeaderList headers;
    headers.append({ QByteArrayLiteral("content-type"), reply->rawHeader("content-type") });
    meta.setRawHeaders(headers);
    if (QIODevice *device = cache->prepare(meta)) {
        device->write(bytes);
        cache->insert(device);
    }
    co_return bytes;
}

void ThumbnailCache::precache(
    const QString &address, std::function<void(std::optional<QString> error)> done)
{
    async::startDetached([this, alive = std::weak_ptr<Alive>(m_alive), address,
                             done = std::move(done)]() -> QCoro::Task<> {
        std::optional<QString> error;
        try {
            auto fetching = fetch(address);
            co_await std::move(fetching);
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
        // A cache that went has no warming left to report to.
        if (!alive.expired())
            done(std::move(error));
    });
}

namespace
{

// What the response and the download on the main thread share; the response may go (cancelled)
// at any time on the reader's thread.
struct Shared {
    QRecursiveMutex mutex;
    QQuickImageResponse *response = nullptr;
    QImage image;
    QString error;
};

class ThumbnailResponse : public QQuickImageResponse
{
public:
    explicit ThumbnailResponse(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
        m_shared->response = this;
    }
    ~ThumbnailResponse() override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->response = nullptr;
    }
    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker lock(&m_shared->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_shared->image);
    }
    QString errorString() const override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->error;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

QCoro::Task<> load(std::shared_ptr<Shared> shared, QString address, QSize requestedSize)
{
    QImage image;
    QString error;
    try {
        auto fetching = ThumbnailCache::instance().fetch(address);
        const QByteArray bytes = co_await std::move(fetching);
        image = QImage::fromData(bytes);
        if (image.isNull())
            error = QStringLiteral("The file of %1 is no picture").arg(address);
        else if (requestedSize.isValid() && !requestedSize.isEmpty())
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (!error.isEmpty())
        log().warning(error);
    QMutexLocker lock(&shared->mutex);
    shared->image = std::move(image);
    shared->error = std::move(error);
    if (shared->response)
        Q_EMIT shared->response->finished();
}

} // namespace

QQuickImageResponse *ThumbnailImageProvider::requestImageResponse(
    const QString &id, const QSize &requestedSize)
{
    auto shared = std::make_shared<Shared>();
    auto *response = new ThumbnailResponse(shared);
    const QString address = QString::fromUtf8(QByteArray::fromBase64(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The downloads run on the main thread's event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, address, requestedSize] {
            async::startDetached(load(shared, address, requestedSize));
        },
        Qt::QueuedConnection);
    return response;
}

ClipThumbnails *ClipThumbnails::create(QQmlEngine *engine, QJSEngine *)
{
    installIn(engine);
    return new ClipThumbnails;
}

void ClipThumbnails::installIn(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(kProvider)))
        engine->addImageProvider(QLatin1String(kProvider), new ThumbnailImageProvider);
}

QUrl ClipThumbnails::source(const QString &address) const
{
    if (address.isEmpty())
        return QUrl();
    installIn(qmlEngine(this));
    return QUrl(QStringLiteral("image://") + QLatin1String(kProvider) + QLatin1Char('/')
        + QString::fromLatin1(address.toUtf8().toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

} // namespace kestrane::browser
