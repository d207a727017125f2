// The clip detail page over the seeded demo project of the local stack: the pager shows the
// first clip with its record, metadata and comments, in a wide and a narrow window, and in a
// landscape window the player alone; arrow down pages to the next clip, which follows its own
// record; pushed by the router in a portrait window, the page has its app bar and its back
// control pops it. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "app/demo_account.h"
#include "app/routes.h"
#include "app/screens.h"
#include "async/testing/run_to_end.h"
#include "config/settings.h"
#include "features/browser/clip_detail_model.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/thumbnail_cache.h"
#include "features/player/full_screen_notifier.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/firebase_storage.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "router/router.h"
#include "router/router_view.h"
#include "utils/avatar.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_test.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace kestrane::browser
{
namespace
{

using test_support::LocalStack;
using test_support::processEventsUntil;

using test_support::ClipDetailScreens;
using test_support::DemoProjectStage;

// Shows the real QML page over the repositories of the seeded stage. The stage gives the clips,
// sources() wraps the repositories for the page model, and show() puts the page into a window. The
// waits loaded() and picturesSettled() come before checks and screenshots, because records and
// pictures arrive asynchronously.
class ClipDetailRenderItest : public test_support::ScreenTest
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        // Skips instead of failing when the stack runs without this emulator. A skip in SetUp()
        // leaves out the test body, but TearDown() still runs.
        if (LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        // Has to be set before the first player exists, since Qt Multimedia chooses its backend
        // once, on first use.
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        // Avatars from the stack's kestrane-cloud, as the program against the stack has them.
        LocalStack::get().applyToEnvironment();
        // Checks that the environment applied just above reaches the avatar addresses, so a wrong
        // setup fails here and not as a wait for pictures that runs out.
        ASSERT_TRUE(
            utils::getAvatar(QString()).startsWith(LocalStack::get().cloudUrl().toString()));
        ASSERT_TRUE(stage.start(8 * 1024 * 1024));
        items = stage.clipItems(QStringLiteral("clips_basic"));
        // Gives the clips a fixed order, so that items[0] and items[1] are the same clips in each
        // run. The comparison is by character code: "C10" sorts before "C2".
        std::sort(items.begin(), items.end(), [](const QVariant &a, const QVariant &b) {
            return a.toMap().value(QStringLiteral("name")).toString()
                < b.toMap().value(QStringLiteral("name")).toString();
        });
    }
    void TearDown() override
    {
        // The cache instance and the overrides are process-wide and would reach into the next
        // test. This also runs when SetUp() stopped early, so it cannot count on a started stage.
        ThumbnailCache::setInstance(nullptr);
        config::clearOverrides();
    }

    // Valid only after the stage has started, because it takes the addresses of the stage's
    // repositories. The result also points to this fixture and must not outlive it.
    ClipDetailPageModel::Sources sources()
    {
        ClipDetailPageModel::Sources s;
        s.project = [] {
            projects::Project p = projects::Project::empty();
            p.id = DemoProjectStage::kProjectId;
            p.name = QStringLiteral("Demo Project");
            p.addWatermark = true;
            // These permissions matter to the checks: the test looks for the metadata, the
            // comments and the download entry.
            p.permissions = { users::Permission::metadata, users::Permission::comments,
                users::Permission::download, users::Permission::advancedVideoOptions };
            return p;
        };
        // Reads the stage's user id at the time of the call, not when the sources are put
        // together.
        s.user = [this] {
            users::UserInfo u;
            u.id = stage.uid;
            u.firstName = QStringLiteral("Demo");
            u.lastName = QStringLiteral("User");
            u.email = app::demoAccount().email;
            return u;
        };
        s.clips = &*stage.clips;
        s.database = &*stage.database;
        // Reads true and drops writes, so each page starts zoomed in with both sections open,
        // whatever an earlier page of the test stored.
        const ClipDetailPageModel::Setting on { [] { return true; }, [](bool) {} };
        s.zoomedIn = s.metadataOpen = s.commentsOpen = on;
        s.fullScreen = &fullScreen;
        return s;
    }

    // The window refers to the screens object without owning it, so the caller must keep that
    // alive longer than the window.
    std::unique_ptr<QQuickWindow> show(QSize size, ClipDetailScreens &screens)
    {
        // The text is the inside of a root object with the id "window". The keys of the map have
        // to match the two properties declared here, and isIndependentPage makes the page follow
        // the window's orientation with full screen.
        return scene.show(size, QStringLiteral(R"(
property var clipItems
property Screens detailScreens
ClipDetailPage {
    anchors.fill: parent
    screens: window.detailScreens
    clips: window.clipItems
    index: 0
    isIndependentPage: true
}
)"),
            { { QStringLiteral("clipItems"), items },
                { QStringLiteral("detailScreens"), QVariant::fromValue<QObject *>(&screens) } });
    }
    // Media errors of a seed without videos are the player's own display, not the page's.
    void ignoreMediaAndAvatarWarnings()
    {
        // Only messages that name QMediaPlayer match; others stay in scene.warnings(), which the
        // tests expect to be empty at the end. Set before the windows are made, because such
        // warnings come while a page loads.
        scene.ignoreWarnings([](const QQmlError &error) {
            return error.description().contains(QStringLiteral("QMediaPlayer"));
        });
    }
    // Whether every comment's avatar has its picture (QQuickImage::Ready).
    static bool avatarsDrawn(QQuickWindow &window)
    {
        const QList<QQuickItem *> avatars = test_support::SceneWindows::findAll(
            window.contentItem(), QStringLiteral("commentAvatar"));
        // all_of is true for an empty list, so without the first check the wait would end before
        // any comment has been drawn.
        return !avatars.isEmpty()
            && std::all_of(avatars.begin(), avatars.end(),
                [](QQuickItem *avatar) { return avatar->property("status").toInt() == 1; });
    }
    ClipDetailModel *firstDetail(QQuickWindow &window)
    {
        QQuickItem *page
            = test_support::SceneWindows::find(window.contentItem(), QStringLiteral("clipDetail"));
        return page ? page->property("detail").value<ClipDetailModel *>() : nullptr;
    }
    // Waits until the shown page has its record and its pictures are settled.
    bool loaded(QQuickWindow &window, const QString &name)
    {
        // Gives false after a minute without success; callers assert on it, as later steps need
        // the page.
        return processEventsUntil(
            [&] {
                QQuickItem *page = test_support::SceneWindows::find(
                    window.contentItem(), QStringLiteral("clipDetail"));
                // The pager can hold several pages at once, so the first one found need not be the
                // one shown. The loop prefers the current page with the wanted name.
                for (QQuickItem *item : test_support::SceneWindows::findAll(
                         window.contentItem(), QStringLiteral("clipDetail"))) {
                    auto *d = item->property("detail").value<ClipDetailModel *>();
                    if (d && d->isCurrent() && d->name() == name && d->hasPlayer())
                        page = item;
                }
                auto *d = page ? page->property("detail").value<ClipDetailModel *>() : nullptr;
                // The name is known from the list already; having a player is what tells the
                // arrived record from the placeholder.
                return d && d->name() == name && d->hasPlayer();
            },
            std::chrono::minutes(1));
    }

    // Waits until no picture of the window is still loading (before a screenshot).
    bool picturesSettled(QQuickWindow &window)
    {
        // A std::function, because the lambda has to call itself by name for the children. It
        // walks the item tree depth first and stops at the first picture still loading.
        std::function<bool(QQuickItem *)> loading = [&](QQuickItem *item) {
            // Matched by class name, since QQuickImageBase is a private Qt class. Only the loading
            // state counts, so a picture that failed is settled too and does not hold up the wait.
            if (item->inherits("QQuickImageBase")
                && item->property("status").toInt() == 2 /* Image.Loading */)
                return true;
            const QList<QQuickItem *> children = item->childItems();
            return std::any_of(children.begin(), children.end(), loading);
        };
        return processEventsUntil(
            [&] { return !loading(window.contentItem()); }, std::chrono::minutes(1));
    }

    DemoProjectStage stage;
    QVariantList items;
    async::FakeClock clock;
    // Takes the address of clock, which must therefore stay declared above it. The tests read
    // enabled() to see what the page asked for.
    player::FullScreenNotifier fullScreen { std::make_unique<test_support::NeverFullScreen>(),
        &clock };
    test_support::SceneWindows scene { 40 };
};

TEST_F(ClipDetailRenderItest, WideNarrowAndLandscapeWithMetadataAndComments)
{
    // Asserted before the list is indexed; the second clip is needed for the arrow key step at the
    // end.
    ASSERT_GE(items.size(), 2) << "the seed holds the demo project's clips";
    const QString first = items[0].toMap().value(QStringLiteral("name")).toString();
    const QString second = items[1].toMap().value(QStringLiteral("name")).toString();
    // Shared by all three windows and declared before them, so each window is gone before it.
    ClipDetailScreens screens(sources());
    ignoreMediaAndAvatarWarnings();

    // 1000 by 900 is wider than tall, yet metadata and comments are expected there as well; the
    // player alone is tried with 1280 by 720 further down.
    for (const auto &[size, name] :
        { std::pair { QSize(1000, 900), QStringLiteral("clip_detail_wide") },
            std::pair { QSize(420, 860), QStringLiteral("clip_detail_narrow") } }) {
        // Lives for one round of the loop, so the next size starts with a newly made page and not
        // with a resized one.
        auto window = show(size, screens);
        ASSERT_TRUE(window);
        ASSERT_TRUE(loaded(*window, first)) << name.toStdString();
        // Metadata and comments are open; the seeded comment and the notes are there.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                // Comments come separately from the clip's record, so loaded() says nothing about
                // them and they need their own wait.
                return !test_support::SceneWindows::findAll(
                    window->contentItem(), QStringLiteral("commentRow"))
                            .isEmpty();
            },
            std::chrono::seconds(20)));
        EXPECT_TRUE(test_support::SceneWindows::find(
            window->contentItem(), QStringLiteral("clipMetadata")));
        // A lower bound, so a seed with more metadata still passes.
        EXPECT_GE(test_support::SceneWindows::findAll(
                      window->contentItem(), QStringLiteral("metadataLabel"))
                      .size(),
            5);
        EXPECT_TRUE(test_support::SceneWindows::find(
            window->contentItem(), QStringLiteral("downloadClip")));
        // The comments' avatars come from the stack.
        EXPECT_TRUE(
            processEventsUntil([&] { return avatarsDrawn(*window); }, std::chrono::minutes(1)));
        ASSERT_TRUE(picturesSettled(*window));
        scene.shoot(*window, name);
        // Scrolled to the end: the comments and the download entry.
        QQuickItem *list = test_support::SceneWindows::find(
            window->contentItem(), QStringLiteral("clipDetailList"));
        ASSERT_TRUE(list);
        // The named item wraps the scrolling one: contentY and contentHeight belong to its
        // contentItem.
        auto *flickable = list->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(flickable);
        // The end is the content height less the visible height: 1400 in a view of 860 gives 540.
        // Content of 600 would give -260, which max() turns into 0. Setting contentY directly
        // moves there at once, so the picture can follow without a wait.
        flickable->setProperty("contentY",
            std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height()));
        scene.shoot(*window, name + QStringLiteral("_comments"));
    }

    // In landscape the player fills the page; arrow down goes to the next clip.
    auto window = show(QSize(1280, 720), screens);
    ASSERT_TRUE(window);
    ASSERT_TRUE(loaded(*window, first));
    // The test never switches full screen on itself; the page does so for the landscape size.
    EXPECT_TRUE(fullScreen.enabled());
    ASSERT_TRUE(picturesSettled(*window));
    scene.shoot(*window, QStringLiteral("clip_detail_landscape"));
    QQuickItem *pager
        = test_support::SceneWindows::find(window->contentItem(), QStringLiteral("clipPager"));
    ASSERT_TRUE(pager);
    // A key press reaches the pager only if the window is active and the pager has the focus, so
    // both are secured before the key is sent.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    pager->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Down);
    // Waits for the index first and for the record afterwards, so a failure tells whether the
    // paging or the loading went wrong.
    ASSERT_TRUE(processEventsUntil(
        [&] { return pager->property("currentIndex").toInt() == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(loaded(*window, second));
    // Destroys the page together with its window; the notifier belongs to the fixture and can
    // still be asked.
    window.reset();
    // Leaving the page ends full screen.
    EXPECT_FALSE(fullScreen.enabled());
    // Covers all windows of the test, as scene collects the warnings throughout.
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

// The screens of a page that the router shows: the back controls pop it there.
class RouterClipDetailScreens : public ClipDetailScreens
{
public:
    // Keeps only a reference to the router, which must outlive this object.
    RouterClipDetailScreens(ClipDetailPageModel::Sources sources, router::Router &router)
        : ClipDetailScreens(std::move(sources))
        , m_router(router)
    {
    }
    // Hands the page's result on to the router, which takes the page off its stack.
    void popPage(const QVariant &result) override { m_router.pop(result); }

private:
    router::Router &m_router;
};

TEST_F(ClipDetailRenderItest, PushedByTheRouterInAPortraitWindowHasItsBarAndLeaves)
{
    ASSERT_FALSE(items.isEmpty()) << "the seed holds the demo project's clips";
    const QString first = items[0].toMap().value(QStringLiteral("name")).toString();
    // The program's way to the page: the router view makes it over a page of the location.
    QTemporaryDir dir;
    const QString below = dir.filePath(QStringLiteral("Below.qml"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // router view loads it.
    std::ofstream(below.toStdString()) << "import QtQuick\nItem {}\n";
    router::Route home;
    // Gives the router a page to return to; the detail page is pushed on top of it.
    home.path = QStringLiteral("/");
    home.name = QStringLiteral("home");
    home.builder = [url = QUrl::fromLocalFile(below)](const router::RouterState &) {
        router::Page page;
        page.component = url;
        return page;
    };
    router::Router::Options options;
    options.routes = { home };
    router::Router router(options);
    // Declared after the router it refers to, so it is destroyed first.
    RouterClipDetailScreens screens(sources(), router);
    ignoreMediaAndAvatarWarnings();
    auto window = scene.show(QSize(700, 900),
        QStringLiteral("RouterView { objectName: \"routerView\"; anchors.fill: parent }"), {});
    ASSERT_TRUE(window);
    auto *view = qobject_cast<router::RouterView *>(
        test_support::SceneWindows::find(window->contentItem(), QStringLiteral("routerView")));
    ASSERT_TRUE(view);
    // Set from here because the router is a local C++ object that the QML text above cannot name.
    view->setRouterObject(&router);
    router::Page detail = app::clipDetailPage(items, 0);
    // Has to be in the properties before the push, from which the view makes the page.
    detail.properties.insert(QStringLiteral("screens"), QVariant::fromValue<QObject *>(&screens));
    router.push(detail, QStringLiteral("/clipDetail"));
    // Ends the push animation, so the page is at its final place for the picture and for the click
    // further down.
    view->finishTransition();
    ASSERT_TRUE(loaded(*window, first));
    ASSERT_TRUE(picturesSettled(*window));
    scene.shoot(*window, QStringLiteral("clip_detail_pushed_portrait"));

    QQuickItem *page = view->currentPage();
    ASSERT_TRUE(page);
    // 700 by 900 counts as portrait, the case in which the app bar shows and full screen stays
    // off.
    EXPECT_FALSE(page->property("landscape").toBool());
    EXPECT_FALSE(fullScreen.enabled());
    auto *bar = page->property("header").value<QQuickItem *>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_DOUBLE_EQ(bar->height(), 56.0);
    QQuickItem *back
        = test_support::SceneWindows::find(window->contentItem(), QStringLiteral("clipDetailBack"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->isVisible());
    // Clicks the middle of the back control, converted from its own coordinates to the window's:
    // for a 40 by 40 item that is (20, 20) plus its position in the scene.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
        back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
    // The count covers pushed pages only, so it reaches 0 while the home page remains.
    EXPECT_TRUE(
        processEventsUntil([&] { return router.pushedCount() == 0; }, std::chrono::seconds(5)));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

} // namespace
} // namespace kestrane::browser
