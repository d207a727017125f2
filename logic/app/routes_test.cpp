/*
 * Drives a real router with the application's route table and checks which pages, properties,
 * transitions and cubits come out. Each test builds a fixture with a window width, navigates with
 * go() and reads the page stack, whose last entry is the top page. The width matters because the
 * bin-clip location is redirected above 600. Cubits are made by the first lookup, so the tests on
 * their lifetime look one up before they refresh or leave the page, and then compare pointers and
 * count closes.
 */
#include "app/routes.h"

#include "app/placeholder.h"

#include "features/bins/bin_cubit.h"
#include "features/bins/testing/fake_bins_repository.h"
#include "features/browser/clips_route.h"
#include "features/player/full_screen_notifier.h"
#include "features/vellix/vellix_missing_files_cubit.h"

#include <gtest/gtest.h>

using namespace kestrane;
using router::Router;

namespace
{

// The order of the members matters: the router is declared last and so destroyed first, while the
// notifier and the repository that its cubits were given still exist. The services capture this,
// so a fixture must stay where it was built.
struct RouteFixture {
    player::FullScreenNotifier fullScreen;
    test_support::FakeBinsRepository bins;
    // Sets the first three services only. The last two stay empty, so the missing-files cubit is
    // made with a null repository.
    app::RouteServices services { [this]() -> player::FullScreenNotifier & { return fullScreen; },
        [] { return QStringLiteral("user-1"); },
        [this]() -> repositories::IBinsRepository & { return bins; } };
    std::unique_ptr<Router> router;

    explicit RouteFixture(QSizeF window)
    {
        Router::Options o;
        o.routes = app::Routes::table(services);
        o.errorBuilder = &app::Routes::errorPage;
        o.initialLocation = QStringLiteral("/splashScreen");
        router = std::make_unique<Router>(std::move(o));
        // Set after the router was built at "/splashScreen". That route has no redirect, so the
        // size first counts at the next navigation.
        router->setWindowSize(window);
    }

    // The top page's bin state holder (made on its first lookup).
    bins::BinCubit *binCubit() const
    {
        // Asks whichever page is on top at the time of the call, so the result can be another
        // cubit after a go().
        return router::lookUpHolder<bins::BinCubit>(router->pages().back());
    }
};

// A page as the table names it: the page's name, its QML file in the module and its properties.
struct ExpectedPage {
    // Used for the failure trace only; it isn't compared with the page.
    const char *name;
    const char *file; // inside the module "Kestrane"
    QVariantMap properties;
};

// Spelled out here and not taken from the code under test, so that a change of the module's root
// makes these tests fail.
const QString kModule = QStringLiteral("qrc:/qt/qml/Kestrane/");

// Compares the whole property map, so a property too many fails just as a missing or different one
// does.
void expectPage(const router::Page &page, const ExpectedPage &e, const char *location)
{
    SCOPED_TRACE(std::string(location) + " " + e.name);
    EXPECT_EQ(page.component, QUrl(kModule + QString::fromLatin1(e.file)));
    EXPECT_EQ(page.properties, e.properties);
}

} // namespace

// Covers the table with one case per location, plus "/nowhere" for the error page. The bin-clip
// location has its own test because its result depends on the width.
TEST(Routes, EveryLocationShowsItsPagesWithTheirTransitions)
{
    using router::TransitionKind;
    const QVariantMap none;
    const ExpectedPage home { "HomePage", "features/browser/HomePage.qml", none };
    const ExpectedPage projects { "ProjectsPage", "features/projects/ProjectsPage.qml", none };
    const auto child = [](const char *name, const char *file) {
        return ExpectedPage { name, file, {} };
    };
    // The pages are listed from bottom to top, and the transition is that of the top page alone. A
    // child location such as "/reports" therefore lists home first.
    struct Case {
        const char *location;
        std::vector<ExpectedPage> pages;
        TransitionKind topTransition;
    } cases[] = {
        { "/splashScreen", { { "SplashScreen", "features/splash_screen/SplashScreen.qml", none } },
            TransitionKind::None },
        { "/", { home }, TransitionKind::Fade },
        { "/login",
            { { "LoginPage", "features/authentication/login/LoginPage.qml",
                { { QStringLiteral("signUp"), false } } } },
            TransitionKind::Fade },
        { "/demo",
            { { "HomePage", "features/browser/HomePage.qml",
                { { QStringLiteral("signUpBadge"), true } } } },
            TransitionKind::Fade },
        { "/hello", { { "OnBoardingPage", "features/onboarding/OnBoardingPage.qml", none } },
            TransitionKind::Platform },
        { "/signUp",
            { { "LoginPage", "features/authentication/login/LoginPage.qml",
                { { QStringLiteral("signUp"), true } } } },
            TransitionKind::Platform },
        { "/useApp", { { "UseApp", "features/error_pages/UseApp.qml", none } },
            TransitionKind::Platform },
        { "/safariNotSupported",
            { { "SafariNotSupported", "features/error_pages/SafariNotSupported.qml", none } },
            TransitionKind::Platform },
        { "/projects", { home, projects }, TransitionKind::SlideFromTop },
        { "/projects/createNewProject",
            { home, projects, { "AddProjectPage", "features/projects/AddProjectPage.qml", none } },
            TransitionKind::Dialog },
        { "/VELLIX/p1/missingFiles",
            { home, child("VellixDashboardPage", "features/vellix/VellixDashboardPage.qml"),
                { "VellixMissingFilesPage", "features/vellix/VellixMissingFilesPage.qml",
                    { { QStringLiteral("projectId"), QStringLiteral("p1") } } } },
            TransitionKind::Platform },
        { "/projects/p1/bins/b1",
            { home,
                { "BinPage", "features/bins/BinPage.qml",
                    { { QStringLiteral("projectId"), QStringLiteral("p1") },
                        { QStringLiteral("binId"), QStringLiteral("b1") } } } },
            TransitionKind::Platform },
        { "/reports", { home, child("ReportsPage", "features/reports/ReportsPage.qml") },
            TransitionKind::Platform },
        { "/transfers", { home, child("TransfersPage", "features/transfer/TransfersPage.qml") },
            TransitionKind::Platform },
        { "/jobs", { home, child("JobsPage", "features/jobs/JobsPage.qml") },
            TransitionKind::Platform },
        { "/help", { home, { "HelpPage", "features/help/HelpPage.qml", none } },
            TransitionKind::Platform },
        { "/settings", { home, child("SettingsPage", "features/settings/SettingsPage.qml") },
            TransitionKind::Platform },
        { "/statistics",
            { home,
                child("ProjectStatisticsPage", "features/statistics/ProjectStatisticsPage.qml") },
            TransitionKind::Platform },
        { "/nowhere",
            { { "ErrorPage", "features/error_pages/ErrorPage.qml",
                { { QStringLiteral("errorText"),
                    QStringLiteral("no routes for location: /nowhere") } } } },
            TransitionKind::Platform },
    };
    for (const Case &c : cases) {
        // A fresh router for each case, so that no page of the location before can take part in
        // the result.
        RouteFixture f({ 800, 600 });
        f.router->go(QString::fromLatin1(c.location));
        const std::vector<router::Page> &shown = f.router->pages();
        // Must stop the test and not just record a failure, because the loop below uses one index
        // for both lists and would read past the end of the shorter one.
        ASSERT_EQ(shown.size(), c.pages.size()) << c.location;
        for (size_t i = 0; i < shown.size(); ++i)
            expectPage(shown[i], c.pages[i], c.location);
        // Only the kind is compared, not the number that goes with it.
        EXPECT_EQ(shown.back().transition.kind, c.topTransition) << c.location;
    }
}

// The pages the start loads ahead are those the router shows first and then for the sign-in.
TEST(Routes, TheFirstPagesAreTheStartAndSignInPagesOfTheTable)
{
    // Collects the top page's component in the order of the visits. The lists are compared with
    // their order, so firstPages() must name the splash page before the login page.
    QList<QUrl> shown;
    RouteFixture f({ 800, 600 });
    for (const char *location : { "/splashScreen", "/login" }) {
        f.router->go(QString::fromLatin1(location));
        shown.push_back(f.router->pages().back().component);
    }
    EXPECT_EQ(app::Routes::firstPages(), shown);
}

// Checks both sides of the limit with the same location, 601 and 600, and then a bin without a
// clip.
TEST(Routes, BinClipPlaysInTheBinOnWideWindows)
{
    {
        RouteFixture wide({ 601, 400 });
        wide.router->go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        // The router reports the target of the redirect, so the clip has moved from the path into
        // the query.
        EXPECT_EQ(wide.router->location(), QStringLiteral("/projects/p1/bins/b1?playClipId=c1"));
        auto cubit = wide.binCubit();
        // Stops here if there is no cubit, since the next lines read through the pointer.
        ASSERT_TRUE(cubit);
        EXPECT_EQ(cubit->playClipId(), std::optional<QString>(QStringLiteral("c1")));
        EXPECT_EQ(cubit->projectId, QStringLiteral("p1"));
        EXPECT_EQ(cubit->binId, QStringLiteral("b1"));
        EXPECT_EQ(cubit->userId, QStringLiteral("user-1"));
    }
    {
        // 600 isn't above the limit, so the location stands and the clip gets a page over the bin.
        RouteFixture narrow({ 600, 400 });
        narrow.router->go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        EXPECT_EQ(narrow.router->location(), QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        ASSERT_EQ(narrow.router->pages().size(), 3u); // home, bin, bin clip
        // Here the clip comes from the path and not from the query, yet it reaches the cubit in
        // the same way.
        EXPECT_EQ(narrow.binCubit()->playClipId(), std::optional<QString>(QStringLiteral("c1")));
        // The clip's page knows its clip, so that its back returns to the bin's grid below.
        EXPECT_EQ(narrow.router->pages().back().properties.value(QStringLiteral("clipId")),
            QVariant(QStringLiteral("c1")));
        // The page at index 1 is the bin itself. It uses the same component as the top page, and
        // the missing "clipId" is what marks it as the grid.
        EXPECT_FALSE(narrow.router->pages()[1].properties.contains(QStringLiteral("clipId")));
    }
    {
        RouteFixture plain({ 800, 400 });
        plain.router->go(QStringLiteral("/projects/p1/bins/b1"));
        // The window is wide, but without the query key the cubit must have no clip at all, which
        // isn't the same as an empty id.
        EXPECT_EQ(plain.binCubit()->playClipId(), std::nullopt);
    }
}

// The state holders of the bin and missing-files pages: one per page, made on the page's first
// lookup; evaluations of the routes (every session change refreshes them) make and close none;
// the holder closes when its page leaves.
TEST(Routes, PageStateHoldersAreMadeOncePerPageAndCloseWhenThePageLeaves)
{
    struct Case {
        const char *location;
        const char *holder;
        // Returns an untyped pointer so that cases with different cubit types can share the list.
        // It serves only for comparing identity.
        std::function<const void *(const router::Page &)> lookUp;
    } cases[] = {
        { "/VELLIX/p1/missingFiles", "VellixMissingFilesCubit",
            [](const router::Page &p) -> const void * {
                // The first call makes the cubit, so the signal can be connected here before
                // anything has a chance to close it.
                auto *cubit = router::lookUpHolder<vellix::VellixMissingFilesCubit>(p);
                // A real state holder: its close is traced through its signal.
                if (cubit && !cubit->property("traced").toBool()) {
                    // Marks the cubit as connected. The test looks it up twice; with two
                    // connections a single close would add two entries, and the final count would
                    // be before + 2.
                    cubit->setProperty("traced", true);
                    QObject::connect(cubit, &state::CubitBase::closed, [] {
                        app::lifecycleTrace().append(
                            QStringLiteral("VellixMissingFilesCubit.close"));
                    });
                }
                return cubit;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        // Must give the same text as the handler above appends, here
        // "VellixMissingFilesCubit.close".
        const QString closed = QString::fromLatin1(c.holder) + QStringLiteral(".close");
        const auto closes = [&] { return app::lifecycleTrace().count(closed); };
        RouteFixture f({ 800, 600 });
        f.router->go(QString::fromLatin1(c.location));
        // The trace is shared by the whole process and may hold entries from elsewhere, so the
        // test compares with this starting count and not with zero.
        const int before = closes();
        const void *holder = c.lookUp(f.router->pages().back());
        ASSERT_NE(holder, nullptr);
        // Each refresh evaluates the builders again and describes a new page with a new factory,
        // which must not run as long as the page is the same.
        for (int i = 0; i < 5; ++i)
            f.router->refresh();
        // An equal address alone could also come from a new object in reused memory; the unchanged
        // count of closes rules that out.
        EXPECT_EQ(c.lookUp(f.router->pages().back()), holder) << "the same holder";
        EXPECT_EQ(closes(), before) << "no holder was made and closed by the evaluations";
        // Leaves only the home page, so the page under test goes and its cubit must close exactly
        // once.
        f.router->go(QStringLiteral("/"));
        EXPECT_EQ(closes(), before + 1);
    }
}

TEST(Routes, TheBinPageKeepsItsHolderUnderTheClipPageAndAcrossRefreshes)
{
    // At 600 the clip's location isn't redirected, so the clip page really lies over the bin page.
    RouteFixture f({ 600, 400 });
    f.router->go(QStringLiteral("/projects/p1/bins/b1"));
    // Taken while the bin is still the top page; once the clip page covers it, it has to be looked
    // up by its index.
    bins::BinCubit *bin = f.binCubit();
    ASSERT_NE(bin, nullptr);
    f.router->go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
    f.router->refresh();
    ASSERT_EQ(f.router->pages().size(), 3u);
    EXPECT_EQ(router::lookUpHolder<bins::BinCubit>(f.router->pages()[1]), bin);
    // The location now names a clip, but only in the path of the child route. The bin's cubit was
    // made without one and stays so, while the clip page has a second cubit with "c1".
    EXPECT_EQ(bin->playClipId(), std::nullopt);
    EXPECT_EQ(f.binCubit()->playClipId(), std::optional<QString>(QStringLiteral("c1")));
}

// The bin page and its state holder are made once per bin: refreshing the routes or changing the
// clip to play in the query keeps both; the holder closes when the page leaves.
TEST(Routes, TheBinPageAndItsHolderAreMadeOncePerBin)
{
    RouteFixture f({ 800, 600 });
    f.router->go(QStringLiteral("/projects/p1/bins/b1"));
    bins::BinCubit *bin = f.binCubit();
    ASSERT_NE(bin, nullptr);
    int closes = 0;
    // Only the cubit of b1 is connected, so the one made for b2 at the end doesn't count.
    QObject::connect(bin, &state::CubitBase::closed, [&closes] { ++closes; });
    const QUrl component = f.router->pages().back().component;
    for (int i = 0; i < 5; ++i)
        f.router->refresh();
    // The query changes from none to c2 and then c3, while the path and the page's properties stay
    // the same. That is why the router keeps the page and its cubit.
    f.router->go(QStringLiteral("/projects/p1/bins/b1?playClipId=c2"));
    f.router->go(QStringLiteral("/projects/p1/bins/b1?playClipId=c3"));
    EXPECT_EQ(f.binCubit(), bin) << "the same holder";
    EXPECT_EQ(f.router->pages().back().component, component);
    EXPECT_EQ(closes, 0);
    // Another bin is another page even though the route and the component are the same: the page
    // of b1 leaves and closes its cubit.
    f.router->go(QStringLiteral("/projects/p1/bins/b2"));
    EXPECT_EQ(closes, 1);
    // Makes the cubit of b2. It is compared with null and not with the old pointer, whose object
    // may be gone and its address used again.
    EXPECT_NE(f.binCubit(), nullptr);
}

// The clips page of a day names the day's date text also when it is empty (a day whose clips
// carry no date); a scene's page names no date at all.
TEST(Routes, TheClipsPageOfADayNamesItsDateAlsoWhenItIsEmpty)
{
    // The fields are the scene, the date and the cameras, in this order: no scene, a date that is
    // present but empty, and one camera.
    const router::Page day = app::clipsPageOf({ std::nullopt, QString(), { QStringLiteral("A") } });
    ASSERT_TRUE(day.properties.contains(QStringLiteral("date")));
    // The type is checked because an invalid variant would also turn into an empty text on the
    // next line.
    EXPECT_EQ(day.properties.value(QStringLiteral("date")).typeId(), QMetaType::QString);
    EXPECT_EQ(day.properties.value(QStringLiteral("date")).toString(), QString());
    const router::Page scene
        = app::clipsPageOf({ QStringLiteral("12"), std::nullopt, { QStringLiteral("A") } });
    // The counterpart: a route without a date leaves the key out altogether and doesn't pass an
    // empty text.
    EXPECT_FALSE(scene.properties.contains(QStringLiteral("date")));
    EXPECT_EQ(scene.properties.value(QStringLiteral("scene")), QVariant(QStringLiteral("12")));
}
