// The clip cards' image provider over a thumbnail already in the disk cache: the picture comes
// decoded at the size the card asks for (covering it, as the card crops it), never larger than
// the file's, and it is read and decoded away from the event loop.

#include "features/browser/thumbnail_cache.h"

#include "async/testing/case_name.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <ostream>

namespace kestrane::browser
{
namespace
{

const QString kAddress = QStringLiteral("http://127.0.0.1:9/thumbs/A001C001.jpg");

struct DecodeCase {
    std::string name;
    QSize requested;
    QSize expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ThumbnailProviderTest : public ::testing::TestWithParam<DecodeCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A 640 x 360 JPEG, kept as the cache keeps a download.
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG"));
        {
            QNetworkDiskCache disk;
            disk.setCacheDirectory(folder.path() + QStringLiteral("/imageCache"));
            QNetworkCacheMetaData meta;
            meta.setUrl(QUrl(kAddress));
            meta.setSaveToDisk(true);
            QIODevice *device = disk.prepare(meta);
            ASSERT_NE(device, nullptr);
            device->write(bytes);
            disk.insert(device);
        }
        ThumbnailCache::Options options;
        options.folder = folder.path();
        options.resolve = [](QString) -> QCoro::Task<QString> {
            throw std::runtime_error("no storage lookups here");
            co_return QString();
        };
        cache = std::make_unique<ThumbnailCache>(std::move(options));
        ThumbnailCache::setInstance(cache.get());
    }
    void TearDown() override { ThumbnailCache::setInstance(nullptr); }

    QTemporaryDir folder;
    std::unique_ptr<ThumbnailCache> cache;
};

TEST_P(ThumbnailProviderTest, DecodesAtTheCardsSizeAwayFromTheEventLoop)
{
    const DecodeCase &c = GetParam();
    ThumbnailImageProvider provider;
    const QString id = QString::fromLatin1(
        kAddress.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, c.requested));
    QThread *finishedOn = nullptr;
    QObject::connect(response.get(), &QQuickImageResponse::finished, response.get(),
        [&] { finishedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_TRUE(response->errorString().isEmpty()) << response->errorString().toStdString();
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->image().size(), c.expected);
    EXPECT_NE(finishedOn, QCoreApplication::instance()->thread());
}

// A kept file that is slow to read (a pipe in its place, which gives its bytes only once the main
// thread has come back from the one turn that hands the request over) does not hold the event
// loop: a grid that opens asks for dozens of pictures at once.
TEST_F(ThumbnailProviderTest, ReadsAKeptFileAwayFromTheEventLoop)
{
    QString kept;
    QDirIterator files(folder.path() + QStringLiteral("/imageCache"), { QStringLiteral("*.d") },
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        kept = files.next();
    ASSERT_FALSE(kept.isEmpty());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    file.close();
    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_EQ(mkfifo(QFile::encodeName(kept).constData(), 0600), 0);

    std::promise<void> mainFree;
    std::atomic<bool> heldTheMainThread { false };
    std::thread writer([&] {
        QFile pipe(kept);
        if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        // A reader on the main thread would be stuck in its read: it never comes back.
        if (mainFree.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            heldTheMainThread = true;
        pipe.write(contents);
    });

    ThumbnailImageProvider provider;
    const QString id = QString::fromLatin1(
        kAddress.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(320, 180)));
    std::promise<void> finished;
    QObject::connect(response.get(), &QQuickImageResponse::finished, response.get(),
        [&] { finished.set_value(); }, Qt::DirectConnection);
    QCoreApplication::processEvents();
    mainFree.set_value();
    const bool done = finished.get_future().wait_for(std::chrono::seconds(10))
        == std::future_status::ready;
    writer.join();

    EXPECT_FALSE(heldTheMainThread);
    ASSERT_TRUE(done);
    EXPECT_TRUE(response->errorString().isEmpty()) << response->errorString().toStdString();
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->image().size(), QSize(320, 180));
}

INSTANTIATE_TEST_SUITE_P(Table, ThumbnailProviderTest,
    ::testing::ValuesIn(std::vector<DecodeCase> {
        // The card's size: the picture as large as the card.
        { "the card's size", QSize(320, 180), QSize(320, 180) },
        // A squarer card: the picture covers it, to be cropped.
        { "a squarer card", QSize(200, 200), QSize(355, 200) },
        // Only a width: the height follows the picture.
        { "a width alone", QSize(240, 0), QSize(240, 135) },
        // A card larger than the file: the file's own size, not blown up.
        { "a larger card", QSize(1280, 720), QSize(640, 360) },
        // No size asked for: the file's.
        { "no size", QSize(), QSize(640, 360) },
    }),
    test_support::CaseName());

} // namespace
} // namespace kestrane::browser
