// The browser's screens drawn with the software renderer over a fake browser: each layout of the
// home page, a clips page with and without a selection. With KESTRANE_SCREENSHOT_DIR set the
// pictures are written there.

#include "features/browser/clips_page_model.h"
#include "features/browser/home_page_model.h"
#include "features/browser/testing/fake_browser.h"
#include "features/navigation/testing/recording_services.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using test_support::SceneWindows;

// Draws whole pages over the in-memory browser and checks the item tree, the recorded events and
// the pictures. A test first loads projects and clips into the fake, then shows a window whose QML
// receives that fake as its screens object, and steps the animations until the page has settled.
// The home tests feed the bins only once the page is up. Checks look items up by name or read the
// page's model through the window's page alias. The window belongs to the test body, so it is
// destroyed before the fixture's browser, which the page points to.
struct BrowserRender : ::testing::Test {
    static void SetUpTestSuite() { test_support::SteppedAnimations::install(); }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    SceneWindows scene { 60 };
    test_support::FakeBrowser browser;

    // The tests compare visible texts such as "Scene 2" and "Sat, Mar 18", so the English ones
    // have to be in place before a page is made.
    void SetUp() override { test_support::loadEnglishTexts(); }

    std::unique_ptr<QQuickWindow> showHome(QSize size = { 1100, 720 })
    {
        // The alias lets C++ reach the page through the window, and the required property is
        // filled from the initial values passed along with the QML.
        auto window = scene.show(size,
            QStringLiteral("property alias page: home\n"
                           "required property QtObject fake\n"
                           "HomePage { id: home; anchors.fill: parent; screens: window.fake }"),
            { { QStringLiteral("fake"), QVariant::fromValue<QObject *>(&browser) } });
        test_support::SteppedAnimations::settle(10);
        return window;
    }
    // Gives null when the window has no page or the page's model is of another type, so callers
    // assert on it before use.
    HomePageModel *model(QQuickWindow &window)
    {
        QObject *page = window.property("page").value<QObject *>();
        return page ? page->property("model").value<HomePageModel *>() : nullptr;
    }
    QQuickItem *find(QQuickWindow &window, const char *name)
    {
        return SceneWindows::find(window.contentItem(), QString::fromLatin1(name));
    }
    void expectNoWarnings()
    {
        EXPECT_TRUE(scene.warnings().isEmpty())
            << scene.warnings().join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(BrowserRender, HomeInEachLayout)
{
    struct Case {
        const char *name;
        int projects; // -1: not loaded
        bool dailies;
        int clips, days, scenes;
        HomePageModel::Content content;
        const char *shown; // an item that the layout shows
    };
    // 20 clips without the dailies right still give BinsOnly, 14 clips on one day give OneDay, 30
    // over three days give Days, and the row with scenes gives Tabs. The first row must stay
    // first: it needs a projects state that was never loaded, and the rows after it load one.
    const Case cases[] = {
        { "home_empty", -1, true, 0, 0, 0, HomePageModel::Content::Empty, "emptyHome" },
        { "home_no_project", 0, true, 0, 0, 0, HomePageModel::Content::NoProject, "homeAddProject" },
        { "home_bins_only", 1, false, 20, 2, 0, HomePageModel::Content::BinsOnly, "binsPage" },
        { "home_no_clips", 1, true, 0, 0, 0, HomePageModel::Content::NoClips, "homeNoClips" },
        { "home_one_day", 1, true, 14, 1, 0, HomePageModel::Content::OneDay, "oneDayClips" },
        { "home_days", 1, true, 30, 3, 0, HomePageModel::Content::Days, "datesGrid" },
        { "home_tabs", 1, true, 40, 4, 6, HomePageModel::Content::Tabs, "homeTabs" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The right is set before the projects are loaded, because loadProjects copies the current
        // project, permissions included, into the state.
        browser.setDailies(c.dailies);
        if (c.projects >= 0)
            browser.loadProjects(c.projects);
        browser.loadClips(c.clips, c.days, c.scenes);
        // Each pass has a window of its own, gone at the end of the pass, while the fake and its
        // state carry over from case to case.
        auto window = showHome();
        ASSERT_TRUE(window);
        // Bins arrive with the page already up, in every case, so the content checked below is the
        // one that holds once they are there: the empty home must stay Empty despite them.
        browser.loadBins({ QStringLiteral("Selects"), QStringLiteral("Director's cut") });
        test_support::SteppedAnimations::settle(10);
        HomePageModel *m = model(*window);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->content(), c.content);
        EXPECT_TRUE(find(*window, c.shown)) << c.shown;
        // Only the empty home may give a picture without content; the other layouts have to draw
        // something.
        scene.shoot(*window, QString::fromLatin1(c.name), {},
            c.content == HomePageModel::Content::Empty ? SceneWindows::Picture::Any
                                                       : SceneWindows::Picture::NotEmpty);
        expectNoWarnings();
    }
}

TEST_F(BrowserRender, TabsShowScenesAndBinsAndTheTitleGoesToTheProjects)
{
    browser.loadProjects(1);
    browser.loadClips(40, 4, 6);
    auto window = showHome();
    ASSERT_TRUE(window);
    browser.loadBins({ QStringLiteral("Selects") });
    EXPECT_EQ(find(*window, "homeTitle")->property("text").toString(),
        QStringLiteral("Northern Lights"));
    EXPECT_EQ(find(*window, "homeClient")->property("text").toString(),
        QStringLiteral("Brennholt Pictures"));
    // Four days from 15 March 2023 end on the 18th, a Saturday, so this also checks that the
    // latest day comes first.
    EXPECT_EQ(find(*window, "ClipCard-0")->property("title").toString(), QStringLiteral("Sat, Mar 18"));

    // Clicks the middle of the item, mapped to the scene because the mouse event takes window
    // coordinates. A null item fails the test but returns from the lambda only, so the lines after
    // the call still run.
    auto tap = [&](QQuickItem *item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        test_support::SteppedAnimations::settle(30);
    };
    tap(find(*window, "scenesTab"));
    EXPECT_TRUE(find(*window, "scenesGrid"));
    EXPECT_EQ(find(*window, "sceneCard-0")->property("title").toString(), QStringLiteral("1"));
    scene.shoot(*window, QStringLiteral("home_tabs_scenes"));
    tap(find(*window, "sceneCard-1"));
    // Card 1 is scene 2, as scenes are numbered from 1. The filter has no date and no cameras,
    // hence the empty first field and the star. Comparing the whole list also shows that changing
    // tabs recorded nothing.
    EXPECT_EQ(browser.events(),
        (QStringList { QStringLiteral("filter:/2/*/true"), QStringLiteral("open:2") }));

    tap(find(*window, "binsTab"));
    EXPECT_TRUE(find(*window, "binCard-bin-Selects"));
    scene.shoot(*window, QStringLiteral("home_tabs_bins"));

    // Drops the filter and open entries, so that the tap on the title is compared alone.
    browser.clear();
    tap(find(*window, "homeTitle"));
    EXPECT_EQ(browser.events(), QStringList { QStringLiteral("go:/projects") });
    expectNoWarnings();
}

TEST_F(BrowserRender, ClipsPageAndItsSelectionBar)
{
    browser.loadProjects(1);
    browser.loadClips(24, 1, 4);
    auto window = scene.show({ 1100, 720 },
        QStringLiteral("property alias page: clips\n"
                       "required property QtObject fake\n"
                       "ClipsPage { id: clips; anchors.fill: parent; screens: window.fake\n"
                       "    scene: \"2\"; cameras: [\"A\", \"B\"] }"),
        { { QStringLiteral("fake"), QVariant::fromValue<QObject *>(&browser) } });
    ASSERT_TRUE(window);
    test_support::SteppedAnimations::settle(10);
    EXPECT_EQ(find(*window, "selectionAppBarTitle")->property("text").toString(),
        QStringLiteral("Scene 2"));
    scene.shoot(*window, QStringLiteral("clips_page"));

    auto *model = window->property("page").value<QObject *>()->property("model").value<ClipsPageModel *>();
    ASSERT_TRUE(model);
    // Sets the rows through the model instead of by clicks, with a gap between 1 and 4; the bar
    // has to count the rows, which gives 3.
    model->setSelection({ 0, 1, 4 });
    test_support::SteppedAnimations::settle(30);
    EXPECT_TRUE(find(*window, "selecting"));
    EXPECT_EQ(find(*window, "selectionCount")->property("text").toString(),
        QStringLiteral("3 clips selected.."));
    scene.shoot(*window, QStringLiteral("clips_page_selection_bar"));
    expectNoWarnings();
}

} // namespace
} // namespace kestrane::browser
