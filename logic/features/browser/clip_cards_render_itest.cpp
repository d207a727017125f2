// A grid of clip cards of the seeded demo project with its thumbnails from the local stack: the
// addresses of the local stack load directly, "gs://" addresses are resolved once through the
// storage client and kept under their own address, a missing object leaves the empty box. With
// KESTRANE_SCREENSHOT_DIR set, the picture is written there. And the clips state holder warming
// the same cache from the demo project's live clip list.

#include "app/demo_account.h"
#include "async/clock.h"
#include "async/tasks.h"
#include "async/testing/run_to_end.h"
#include "change_notifiers/current_project.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/thumbnail_cache.h"
#include "features/browser/zen_mode.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/firebase_storage.h"
#include "repositories/clips_repository.h"
#include "repositories/projects_repository.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_test.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kestrane::browser
{
namespace
{

using test_support::LocalStack;
using test_support::processEventsUntil;
using test_support::runToEnd;

using test_support::DemoProjectStage;

const QString kDemoProject = DemoProjectStage::kProjectId;

class ClipCardsItest : public test_support::ScreenTestOf<test_support::ScreenSuite::Texts::none>
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        if (LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        ASSERT_TRUE(stage.start(8 * 1024 * 1024, false));
    }
    void TearDown() override
    {
        // The fetches of pictures that went with their window end before the cache, the storage
        // client and the session do.
        if (stage.cache)
            EXPECT_TRUE(processEventsUntil([&] { return stage.cache->running() == 0; }))
                << stage.cache->running() << " fetches still under way";
        ThumbnailCache::setInstance(nullptr);
    }

    // The demo project's clips (name, thumbnail address) in name order, read as administrator.
    QList<std::pair<QString, QString>> demoClips()
    {
        firebase::Firestore admin(
            DemoProjectStage::firestoreOptions(), firebase::fixedToken(QStringLiteral("owner")));
        const firebase::QuerySnapshot snapshot
            = runToEnd(admin
                           .collection(QStringLiteral("projects/") + kDemoProject
                               + QStringLiteral("/clips_basic"))
                           .get());
        QList<std::pair<QString, QString>> clips;
        for (const firebase::DocumentSnapshot &doc : snapshot.documents)
            clips.append({ doc.id(), doc.data().value(QStringLiteral("thumb")).toString() });
        std::sort(clips.begin(), clips.end());
        return clips;
    }

    QString storageAddress(const QString &downloadAddress) const
    {
        const firebase::StorageReference ref = stage.storage->refFromUrl(downloadAddress);
        return QStringLiteral("gs://") + ref.bucket() + QLatin1Char('/') + ref.fullPath();
    }

    DemoProjectStage stage;
    test_support::SceneWindows scene { 40 };
};

TEST_F(ClipCardsItest, AGridOfTheDemoProjectsCardsWithTheirThumbnails)
{
    const QList<std::pair<QString, QString>> clips = demoClips();
    ASSERT_GE(clips.size(), 4) << "the seed holds the demo project's clips";

    // Every second card through its storage address; then a missing object and no address.
    QVariantList cards;
    int storageCards = 0;
    for (int i = 0; i < clips.size(); ++i) {
        ASSERT_TRUE(ThumbnailCache::loadsDirectly(clips[i].second))
            << clips[i].second.toStdString();
        const bool viaStorage = i % 2 == 1;
        storageCards += viaStorage;
        cards.append(QVariantMap { { QStringLiteral("title"), clips[i].first },
            { QStringLiteral("thumb"),
                viaStorage ? storageAddress(clips[i].second) : clips[i].second },
            { QStringLiteral("selected"), i == 2 }, { QStringLiteral("stars"), i % 6 } });
    }
    const QString missing = storageAddress(clips[0].second) + QStringLiteral(".missing");
    cards.append(QVariantMap { { QStringLiteral("title"), QStringLiteral("Missing object") },
        { QStringLiteral("thumb"), missing } });
    cards.append(QVariantMap { { QStringLiteral("title"), QStringLiteral("No thumbnail") },
        { QStringLiteral("thumb"), QString() } });

    // The image reports the failed lookup of the missing object; nothing else may warn.
    scene.ignoreWarnings([](const QQmlError &error) {
        return error.description().contains(QStringLiteral("[object-not-found]"));
    });
    ZenMode zen;
    auto window = scene.show(QSize(1020, 600), QStringLiteral(R"(
property var cards
property ZenMode zen
ZenModeRegion {
    anchors.fill: parent
    zenMode: window.zen
    GridView {
        anchors.fill: parent
        anchors.margins: 12
        cellWidth: 248; cellHeight: 160
        model: window.cards
        delegate: Column {
            ClipCard {
                width: 248; height: 140
                zenMode: window.zen
                title: modelData.title
                previewUrl: modelData.thumb
                selected: modelData.selected === true
                trailingIcon: index % 3 === 0 ? "\ue838" : ""
            }
            StarDisplay { x: 8; stars: modelData.stars || 0 }
        }
    }
}
)"),
        { { QStringLiteral("cards"), cards },
            { QStringLiteral("zen"), QVariant::fromValue(&zen) } });
    ASSERT_TRUE(window);

    auto pictures = [&] {
        return test_support::SceneWindows::findAll(
            window->contentItem(), QStringLiteral("clipImagePicture"));
    };
    auto settledCount = [&] {
        int n = 0;
        for (QQuickItem *p : pictures()) {
            const int status = p->property("status").toInt();
            n += status == 1 /* Ready */ || status == 3 /* Error */;
        }
        return n;
    };
    // The visible pictures, all but the empty address.
    const int loading = int(cards.size()) - 1;
    ASSERT_TRUE(
        processEventsUntil([&] { return settledCount() >= loading; }, std::chrono::seconds(30)))
        << settledCount() << " of " << loading;
    int ready = 0;
    int failed = 0;
    for (QQuickItem *p : pictures()) {
        ready += p->property("status").toInt() == 1;
        failed += p->property("status").toInt() == 3;
    }
    EXPECT_EQ(ready, clips.size());
    EXPECT_EQ(failed, 1); // the missing object
    // One lookup per storage address, the missing one included.
    EXPECT_EQ(stage.cache->lookups(), storageCards + 1);
    scene.shoot(*window, QStringLiteral("clip_cards_grid"));

    // Again, from the disk cache: no lookup and no download address in the cache's keys.
    const QString again = storageAddress(clips[1].second);
    const QByteArray bytes = runToEnd(stage.cache->fetch(again));
    EXPECT_FALSE(QImage::fromData(bytes).isNull());
    EXPECT_EQ(stage.cache->lookups(), storageCards + 1);

    zen.enable();
    scene.shoot(*window, QStringLiteral("clip_cards_grid_zen"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST_F(ClipCardsItest, AFreshCacheFetchesAStorageAddressWithOneLookupAndKeepsIt)
{
    const QList<std::pair<QString, QString>> clips = demoClips();
    ASSERT_FALSE(clips.isEmpty());
    const QString address = storageAddress(clips[0].second);
    const QByteArray first = runToEnd(stage.cache->fetch(address));
    EXPECT_FALSE(QImage::fromData(first).isNull());
    EXPECT_EQ(stage.cache->lookups(), 1);

    // A new cache on the same folder finds the file under the storage address without a lookup.
    ThumbnailCache reopened(ThumbnailCache::Options { stage.folder.path(), 8 * 1024 * 1024,
        [](QString) -> QCoro::Task<QString> { throw std::runtime_error("no lookup expected"); } });
    EXPECT_EQ(runToEnd(reopened.fetch(address)), first);
    EXPECT_EQ(reopened.lookups(), 0);

    // A direct address loads without a lookup; a failing lookup fails the fetch.
    EXPECT_FALSE(runToEnd(reopened.fetch(clips[0].second)).isEmpty());
    EXPECT_THROW(runToEnd(reopened.fetch(address + QStringLiteral("x"))), std::exception);
    EXPECT_EQ(reopened.lookups(), 1);
}

// An address that storage cannot look up (a resource of the program, say) fails every fetch that
// waits on its lookup, each with the lookup's failure, all from the event loop: none ends inside
// the call that started it, and the fetches of one moment share the one lookup. The next fetch
// asks again.
TEST_F(ClipCardsItest, AFailedLookupEndsEveryFetchWaitingOnItFromTheEventLoop)
{
    for (const QString address :
        { QStringLiteral("qrc:/assets/logo.png"), QStringLiteral("gs://no-such-bucket/none.jpg") }) {
        SCOPED_TRACE(address.toStdString());
        const int lookupsBefore = stage.cache->lookups();
        int ended = 0;
        QStringList failures;
        for (int i = 0; i < 3; ++i)
            async::startDetached([&, address]() -> QCoro::Task<> {
                try {
                    auto fetching = stage.cache->fetch(address);
                    co_await std::move(fetching);
                    failures.append(QStringLiteral("no failure"));
                } catch (const std::exception &e) {
                    failures.append(QString::fromUtf8(e.what()));
                }
                ++ended;
            });
        EXPECT_EQ(ended, 0) << "a fetch ended inside the call that started it";
        EXPECT_EQ(stage.cache->running(), 3);
        ASSERT_TRUE(processEventsUntil([&] { return ended == 3; })) << ended << " of 3 ended";
        EXPECT_EQ(stage.cache->lookups(), lookupsBefore + 1);
        EXPECT_EQ(stage.cache->running(), 0);
        ASSERT_EQ(failures.size(), 3);
        EXPECT_FALSE(failures[0].isEmpty());
        EXPECT_NE(failures[0], QStringLiteral("no failure"));
        EXPECT_EQ(failures.count(failures[0]), 3) << failures.join(u'\n').toStdString();

        EXPECT_THROW(runToEnd(stage.cache->fetch(address)), std::exception);
        EXPECT_EQ(stage.cache->lookups(), lookupsBefore + 2) << "a failed lookup is not kept";
    }
}

TEST_F(ClipCardsItest, TheClipsStateHolderWarmsTheCardsCacheAfterThirtyQuietSeconds)
{
    // The demo project and its live clip list as the demo user sees them, on the fake clock.
    firebase::Firestore db(
        DemoProjectStage::firestoreOptions(), stage.cloud->auth->tokenProvider());
    async::FakeClock clock;
    repositories::ProjectsRepository projects(db, nullptr);
    repositories::ClipsRepository clips(db, &clock);
    change_notifiers::CurrentProject current(projects);
    current.setCurrentUserId(stage.cloud->auth->currentUser()->uid);
    current.setCurrentProjectId(kDemoProject);
    ClipsCubit cubit(current, clips, &clock, &*stage.cache);

    ASSERT_TRUE(processEventsUntil([&] { return cubit.state().as<ClipsState::Loaded>(); }))
        << cubit.state().toString().toStdString();
    // The warming takes the whole list of the repository (the shared stream hands it on).
    std::set<QString> thumbnails;
    {
        auto listening = clips.clips(current.project()).listen([&](const QList<ClipBasic> &list) {
            for (const ClipBasic &clip : list)
                if (!clip.thumb.isEmpty())
                    thumbnails.insert(clip.thumb);
        });
    }
    ASSERT_FALSE(thumbnails.empty());
    for (const QString &address : thumbnails)
        ASSERT_TRUE(stage.cache->fetchesDirectly(address)) << address.toStdString();

    // Nothing before the quiet period has passed (the list comes once more at the end of the
    // repository's throttle window, unchanged).
    clock.advance(std::chrono::seconds(29));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(stage.cache->downloads(), 0);

    // Then every thumbnail once, one at a time, through the cache the cards load by.
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(processEventsUntil([&] {
        return stage.cache->downloads() >= static_cast<int>(thumbnails.size());
    })) << stage.cache->downloads()
        << " of " << thumbnails.size();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(stage.cache->downloads(), static_cast<int>(thumbnails.size()));
    EXPECT_EQ(stage.cache->lookups(), 0);

    // A card finds each of them on disk.
    for (const QString &address : thumbnails)
        EXPECT_FALSE(QImage::fromData(runToEnd(stage.cache->fetch(address))).isNull())
            << address.toStdString();
    EXPECT_EQ(stage.cache->downloads(), static_cast<int>(thumbnails.size()));
    cubit.close();
}

} // namespace
} // namespace kestrane::browser
