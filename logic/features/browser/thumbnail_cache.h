#pragma once
// The pictures of the clip cards, cached on disk.
//
// Two disk caches of downloaded files, each bounded in size (the oldest files go first):
// "imageCache", the default image file cache, for addresses that load directly ("https://", and
// "http://127.0.0.1" of the local stack), and "firebaseCache" for object-storage addresses
// ("gs://<bucket>/<path>", a storage download address of another host, or a bare storage path).
// A storage address is turned into its download address once per run through the storage client,
// and the file is kept under the storage address: the download address carries a token.
//
// QML shows them through the image provider "clipthumbnails":
//   Image { source: ClipThumbnails.source(address) }
// A failed lookup or download fails the image (the card keeps its empty box).
//
// The clips state holder warms the cache through precache(), the same fetch the cards load by.
// A fetch still under way when its cache goes fails ("The thumbnail cache was closed") without
// touching it.

#include "features/browser/image_file_cache.h"
#include "repositories/bins_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;

namespace kestrane::firebase
{
class FirebaseStorage;
}

namespace kestrane::browser
{

class ThumbnailCache : public IImageFileCache
{
public:
    // Turns a storage address into its download address; throws when it cannot.
    using Resolver = repositories::BinsRepository::SignedUrlResolver;

    struct Options {
        // Holds the folders "imageCache" and "firebaseCache"; the application's cache folder
        // when empty.
        QString folder;
        // The limit of each of the two caches.
        qint64 maximumBytes = 200LL * 1024 * 1024;
        // The default app's storage client when not given.
        Resolver resolve;
    };

    explicit ThumbnailCache(Options options);
    ~ThumbnailCache() override;
    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;

    // The one cache of the application, made on first use (or the one a test installed).
    static ThumbnailCache &instance();
    // Installs `cache` for instance() (tests; nullptr goes back to the application's).
    static void setInstance(ThumbnailCache *cache);

    // The storage client's lookup: "gs://" and download addresses through its reference from
    // the address, bare paths as a reference of its bucket.
    static Resolver storageResolver(firebase::FirebaseStorage &storage);

    // "https://..." and "http://127.0.0.1..." load directly; anything else is a storage address.
    static bool loadsDirectly(const QString &address);

    // The file's bytes, from the disk cache or downloaded (and then kept); throws
    // std::runtime_error (or the resolver's error) when it cannot be had. On the main thread.
    QCoro::Task<QByteArray> fetch(QString address);

    // Where the disk cache keeps the file of an address: its folder and its key there.
    struct KeptFile {
        QString folder;
        QUrl key;
    };
    KeptFile keptFile(const QString &address) const;
    // The bytes of a kept file, empty when none is kept. On any thread: each thread reads the
    // folder through a view of its own, never through the instances the main thread writes with.
    static QByteArray readKept(const KeptFile &file);

    // The warming: fetch() of the addresses that load directly, the rest being left to the
    // cards' own lookups.
    bool fetchesDirectly(const QString &address) const override { return loadsDirectly(address); }
    void precache(
        const QString &address, std::function<void(std::optional<QString> error)> done) override;

    // How many storage lookups ran (for tests); a failed one is tried again by the next fetch.
    int lookups() const { return m_lookups; }
    // How many files were downloaded (for tests).
    int downloads() const { return m_downloads; }
    // How many fetches are under way (for tests that end with the cache).
    int running() const { return m_running; }
    QString folder() const { return m_folder; }

private:
    struct Lookup;
    // Lives as long as the cache: a fetch resumed after the cache went finds it expired.
    struct Alive {
    };
    QCoro::Task<QUrl> downloadAddress(QString address);
    void startLookup(const QString &address, std::shared_ptr<Lookup> lookup);

    QString m_folder;
    Resolver m_resolve;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkDiskCache *m_direct; // owned by Qt through m_owner
    QNetworkDiskCache *m_storage;
    std::unique_ptr<QObject> m_owner;
    QHash<QString, QUrl> m_resolved;
    QHash<QString, std::shared_ptr<Lookup>> m_lookupsRunning;
    int m_lookups = 0;
    int m_downloads = 0;
    int m_running = 0;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

// The image provider "clipthumbnails": ids are the addresses, Base64url-encoded. A kept file is
// read and its picture decoded on threads of their own, at the requested size (a card's), never
// larger than the file's; only a file that is not kept is fetched on the main thread.
class ThumbnailImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(
        const QString &id, const QSize &requestedSize) override;

    // The size a picture of pictureSize is decoded at for the requested size: covering it with
    // the picture's aspect ratio when both sides are asked for, else the one side asked for; the
    // picture's own size when that is smaller or nothing is asked for.
    static QSize decodedSize(QSize pictureSize, QSize requestedSize);
    // The picture in the file's bytes at that size (a null image when they hold none).
    static QImage decode(const QByteArray &bytes, QSize requestedSize);
};

// QML's door to the provider; it installs the provider in the engine that first uses it.
class ClipThumbnails : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ClipThumbnails *create(QQmlEngine *engine, QJSEngine *);
    static constexpr const char *kProvider = "clipthumbnails";
    // Adds the provider to `engine` unless it has it.
    static void installIn(QQmlEngine *engine);

    // "image://clipthumbnails/<id>"; the empty address for an empty one.
    Q_INVOKABLE QUrl source(const QString &address) const;
    Q_INVOKABLE bool loadsDirectly(const QString &address) const
    {
        return ThumbnailCache::loadsDirectly(address);
    }
};

} // namespace kestrane::browser
