#include "features/browser/thumbnail_cache.h"
#include "utils/loggers.h"

#include "async/tasks.h"
#include "firebase/storage/firebase_storage.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QRecursiveMutex>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <coroutine>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrane::browser
{
namespace
{

ThumbnailCache *g_installed = nullptr;

logging::Logger &thumbnailCacheLog()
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

// Counts a fetch as running for as long as it lives, if the cache is still there when it ends.
class Counted
{
public:
    Counted(int &counter, std::weak_ptr<void> alive)
        : m_counter(counter)
        , m_alive(std::move(alive))
    {
        ++m_counter;
    }
    ~Counted()
    {
        if (!m_alive.expired())
            --m_counter;
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    int &m_counter;
    std::weak_ptr<void> m_alive;
};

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

// One storage lookup of an address, which every fetch of that address waits for: the first
// fetch starts it, later ones join it. The lookup runs as a task of its own; when it ends, the
// waiting fetches are resumed on a later turn of the event loop, each from a clean stack, never
// from inside the lookup or another fetch (one resumed fetch may end, and its frame go, while the
// code that resumed it still runs). The awaiter holds a plain pointer: each waiting fetch keeps
// the lookup alive through its own reference.
struct ThumbnailCache::Lookup {
    bool done = false;
    QUrl url;
    std::optional<std::string> error;
    std::vector<std::coroutine_handle<>> waiting;

    void finish(QUrl found, std::optional<std::string> failure)
    {
        done = true;
        url = std::move(found);
        error = std::move(failure);
        for (std::coroutine_handle<> h : std::exchange(waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        Lookup *lookup;
        bool await_ready() const noexcept { return lookup->done; }
        void await_suspend(std::coroutine_handle<> h) { lookup->waiting.push_back(h); }
        void await_resume() const noexcept { }
    };
};

void ThumbnailCache::startLookup(const QString &address, std::shared_ptr<Lookup> lookup)
{
    ++m_lookups;
    async::startDetached(
        [this, alive = std::weak_ptr<Alive>(m_alive), address, lookup]() -> QCoro::Task<> {
            QUrl url;
            std::optional<std::string> error;
            try {
                auto resolving = m_resolve(address);
                url = QUrl(co_await std::move(resolving));
            } catch (const std::exception &e) {
                error = e.what();
            } catch (...) {
                error = "The storage lookup failed";
            }
            // The lookup ends on a later turn of the event loop, also when the resolver answered
            // at once (an address it cannot look up, such as "qrc:..."): every fetch that asked
            // meanwhile waits for this one lookup and ends with its answer, none of them inside
            // the call that started it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive, address, lookup, url, error]() mutable {
                    if (alive.expired()) {
                        error = "The thumbnail cache was closed";
                    } else {
                        m_lookupsRunning.remove(address);
                        if (!error && (!url.isValid() || !loadsDirectly(url.toString())))
                            error = "The storage answered no download address for "
                                + address.toStdString();
                        if (!error)
                            m_resolved.insert(address, url);
                    }
                    lookup->finish(url, std::move(error));
                },
                Qt::QueuedConnection);
        });
}

QCoro::Task<QUrl> ThumbnailCache::downloadAddress(QString address)
{
    if (loadsDirectly(address))
        co_return QUrl(address);
    const auto known = m_resolved.constFind(address);
    if (known != m_resolved.constEnd())
        co_return *known;
    const std::weak_ptr<Alive> alive = m_alive;
    std::shared_ptr<Lookup> lookup = m_lookupsRunning.value(address);
    if (!lookup) {
        lookup = std::make_shared<Lookup>();
        m_lookupsRunning.insert(address, lookup);
        startLookup(address, lookup);
    }
    Lookup::Awaiter waiting { lookup.get() };
    co_await waiting;
    if (alive.expired())
        closed();
    if (lookup->error)
        throw std::runtime_error(*lookup->error);
    // A copy: QCoro moves from an lvalue that co_return names, and other fetches read it too.
    co_return QUrl(lookup->url);
}

ThumbnailCache::KeptFile ThumbnailCache::keptFile(const QString &address) const
{
    return { (loadsDirectly(address) ? m_direct : m_storage)->cacheDirectory(), cacheKey(address) };
}

QByteArray ThumbnailCache::readKept(const KeptFile &file)
{
    if (file.folder.isEmpty() || !file.key.isValid())
        return {};
    // A disk cache reads a kept file by opening it; writers replace files whole (a rename), so
    // a read sees either the old file, the new one or none.
    thread_local std::map<QString, std::unique_ptr<QNetworkDiskCache>> views;
    std::unique_ptr<QNetworkDiskCache> &view = views[file.folder];
    if (!view) {
        view = std::make_unique<QNetworkDiskCache>();
        view->setCacheDirectory(file.folder);
    }
    const std::unique_ptr<QIODevice> kept { view->data(file.key) };
    return kept ? kept->readAll() : QByteArray();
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
    const Counted running(m_running, alive);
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

// The pictures are decoded here, never on the event loop: a grid that opens asks for dozens at
// once.
QThreadPool &decoders()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
        return made;
    }();
    return *pool;
}

void finish(Shared &shared, QImage image, QString error)
{
    if (!error.isEmpty())
        thumbnailCacheLog().warning(error);
    QMutexLocker lock(&shared.mutex);
    shared.image = std::move(image);
    shared.error = std::move(error);
    if (shared.response)
        Q_EMIT shared.response->finished();
}

} // namespace

QSize ThumbnailImageProvider::decodedSize(QSize pictureSize, QSize requestedSize)
{
    if (!pictureSize.isValid() || pictureSize.isEmpty())
        return pictureSize;
    QSize wanted;
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        wanted = pictureSize.scaled(requestedSize, Qt::KeepAspectRatioByExpanding);
    else if (requestedSize.width() > 0)
        wanted = pictureSize.scaled(requestedSize.width(), INT_MAX, Qt::KeepAspectRatio);
    else if (requestedSize.height() > 0)
        wanted = pictureSize.scaled(INT_MAX, requestedSize.height(), Qt::KeepAspectRatio);
    else
        return pictureSize;
    // Never larger than the file's picture.
    if (wanted.width() >= pictureSize.width() || wanted.height() >= pictureSize.height())
        return pictureSize;
    return wanted.expandedTo(QSize(1, 1));
}

QImage ThumbnailImageProvider::decode(const QByteArray &bytes, QSize requestedSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = decodedSize(reader.size(), requestedSize);
    if (size.isValid() && size != reader.size())
        reader.setScaledSize(size);
    return reader.read();
}

namespace
{

void decodeInto(Shared &shared, const QString &address, const QByteArray &bytes, QSize size)
{
    QImage image = ThumbnailImageProvider::decode(bytes, size);
    QString error;
    if (image.isNull())
        error = QStringLiteral("The file of %1 is no picture").arg(address);
    finish(shared, std::move(image), std::move(error));
}

// A file that is not kept: fetched on the main thread, decoded on a decoder's.
QCoro::Task<> download(std::shared_ptr<Shared> shared, QString address, QSize requestedSize)
{
    QByteArray bytes;
    try {
        auto fetching = ThumbnailCache::instance().fetch(address);
        bytes = co_await std::move(fetching);
    } catch (const std::exception &e) {
        finish(*shared, QImage(), QString::fromStdString(e.what()));
        co_return;
    }
    decoders().start([shared, address, requestedSize, bytes = std::move(bytes)] {
        decodeInto(*shared, address, bytes, requestedSize);
    });
}

// On the main thread: a grid that opens asks for dozens of pictures at once, and reading the
// kept files there would hold its first frame.
void load(std::shared_ptr<Shared> shared, QString address, QSize requestedSize)
{
    const ThumbnailCache::KeptFile file = address.isEmpty()
        ? ThumbnailCache::KeptFile {}
        : ThumbnailCache::instance().keptFile(address);
    decoders().start([shared, address, requestedSize, file] {
        const QByteArray bytes = ThumbnailCache::readKept(file);
        if (!bytes.isEmpty()) {
            decodeInto(*shared, address, bytes, requestedSize);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, address, requestedSize] {
                async::startDetached(download(shared, address, requestedSize));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

QQuickImageResponse *ThumbnailImageProvider::requestImageResponse(
    const QString &id, const QSize &requestedSize)
{
    auto shared = std::make_shared<Shared>();
    auto *response = new ThumbnailResponse(shared);
    const QString address = QString::fromUtf8(QByteArray::fromBase64(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The cache is the main thread's: where it keeps the file is asked there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, address, requestedSize] { load(shared, address, requestedSize); },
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
