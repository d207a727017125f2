// The browser over the local stack: the seeded demo projects in their layouts, a project's days
// and scenes, a day's clips sorted and filtered, the scene search and the way back with its query,
// deletion by an administrator seen by a second client, and a member without the administrator's
// right refused by the rules.

#include "change_notifiers/current_project.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/clips_page_model.h"
#include "features/browser/dailies_search_delegate.h"
#include "features/browser/home_page_model.h"
#include "features/browser/zen_mode.h"
#include "features/navigation/testing/gate.h"
#include "repositories/clips_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/testing/cloud_test.h"
#include "utils/testing/screen_fixture.h"

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using firebase::FirestoreException;

// One signed-in application: its current project, its clips and its clips state holder.
struct Client {
    // Comes first because clips, cubit and zen take its address: members are built in this order
    // and destroyed in reverse, so the clock outlives all three.
    async::FakeClock clock;
    repositories::ProjectsRepository projects;
    change_notifiers::CurrentProject current;
    repositories::ClipsRepository clips;
    ClipsCubit cubit;
    // A fixed state with one empty project, not read from the store; the project that the screens
    // show comes from `current`.
    state::Cubit<projects::ProjectsState> projectsState { projects::ProjectsState::loadSuccess(
        { projects::Project::empty() }) };
    ZenMode zen { &clock };
    // The routes in the order the screens asked for them. Nothing is shown by that alone: a test
    // passes an entry to clipsPage() to get the page.
    QList<ClipsRoute> opened;
    // Holds an opened route "on screen": its task waits here until the test calls back.open(),
    // which plays the user's way back.
    test_support::Gate back;

    Client(firebase::Firestore db, const QString &uid, const QString &projectId)
        : projects(db, nullptr)
        , current(projects)
        , clips(db, &clock)
        , cubit(current, clips, &clock)
    {
        // Set after the cubit was built on `current`, so the project reaches the cubit as a change
        // and the clips arrive later. Tests therefore wait for loaded() before they read anything.
        current.setCurrentUserId(uid);
        current.setCurrentProjectId(projectId);
    }
    // The body runs before any member is destroyed, so the cubit is closed while the notifier,
    // repository and clock it was given still exist.
    ~Client() { cubit.close(); }

    // Null in any other state than Loaded. Tests ask again after each step instead of keeping the
    // pointer, since a new state replaces the one it points into.
    const ClipsState::Loaded *loaded() const { return cubit.state().as<ClipsState::Loaded>(); }
    OpenClipsPage openClips()
    {
        // The route is a reference and the captured `this` lives in the lambda, not in the
        // coroutine's frame. Both are used only up to the suspension, so the route has to be
        // copied into `opened` before the co_await.
        return [this](const ClipsRoute &route) -> QCoro::Task<void> {
            opened.append(route);
            co_await back.pass();
        };
    }
    std::unique_ptr<HomePageModel> home()
    {
        // Filter and sort go to the one cubit that clipsPage() and search() use too, so a filter
        // set through one screen is in force in the others.
        HomePageModel::Sources s;
        s.project = [this] { return current.project(); };
        s.changes = &current;
        s.userUsesSecondFactor = [] { return false; };
        s.userId = [this] { return current.currentUserId(); };
        s.projects = &projectsState;
        s.clips = &cubit;
        s.filter = [this](const Filter &f) { cubit.filter(f); };
        s.sort = [this](SortClipsBy o) { cubit.sort(o); };
        s.showUncircled = [] { return true; };
        s.zenMode = &zen;
        s.openClips = openClips();
        // A fixed locale, so that day titles such as "Thu, May 2" don't depend on the machine that
        // runs the test.
        s.localeName = [] { return QStringLiteral("en_US"); };
        return std::make_unique<HomePageModel>(std::move(s));
    }
    // Stands in for the navigation: takes a recorded route apart into the page's arguments. The
    // page works on the client's shared cubit, so what it filters or sorts remains after it is
    // destroyed.
    std::unique_ptr<ClipsPageModel> clipsPage(ClipsRoute route)
    {
        ClipsPageModel::Sources s;
        s.clips = &cubit;
        s.filter = [this](const Filter &f) { cubit.filter(f); };
        s.sort = [this](SortClipsBy o) { cubit.sort(o); };
        s.project = [this] { return current.project(); };
        s.projectChanges = &current;
        s.showUncircled = [] { return true; };
        // Drops the choice; the getter above keeps answering true.
        s.setShowUncircled = [](bool) {};
        // The real repository over the local stack, so deleting a selection changes stored
        // documents.
        s.repository = &clips;
        ClipsPageModel::Arguments a { route.scene, route.date, route.cameras };
        return std::make_unique<ClipsPageModel>(std::move(s), std::move(a));
    }
    std::unique_ptr<DailiesSearchDelegate> search()
    {
        DailiesSearchDelegate::Sources s;
        s.clips = &cubit;
        s.filter = [this](const Filter &f) { cubit.filter(f); };
        s.showUncircled = [] { return true; };
        // No history, and new entries are dropped, so no past search can turn up among the
        // suggestions.
        s.searchHistory = [] { return QStringList(); };
        s.addSearchHistoryEntry = [](const QString &) {};
        s.zenMode = &zen;
        s.openClips = openClips();
        return std::make_unique<DailiesSearchDelegate>(std::move(s));
    }
};

// Keeps the list's order, so comparing the result checks the sorting as well as the content.
QStringList names(const ClipList &clips)
{
    QStringList out;
    for (const ClipBasic &c : clips)
        out.append(c.name);
    return out;
}

// Seeds the project "p" anew for each test: an administrator "alice", a plain member "bob", and
// five clips over two days, two scenes and three cameras.
class BrowserItest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        put(QStringLiteral("projects/p"),
            { { QStringLiteral("name"), QStringLiteral("Harbour") },
                { QStringLiteral("client"), QStringLiteral("Brennholt Pictures") },
                { QStringLiteral("aspectRatio"), 16.0 / 9.0 },
                { QStringLiteral("createdOn"), QStringLiteral("2024-04-30T08:00:00.000Z") },
                { QStringLiteral("users"),
                    QVariantList { QStringLiteral("alice"), QStringLiteral("bob") } } });
        // The two members' permissions differ in "admin" alone, so a different outcome for alice
        // and bob comes down to that right.
        const QVariantMap reviewer { { QStringLiteral("dailies"), true },
            { QStringLiteral("metadata"), true }, { QStringLiteral("uncircled"), true } };
        QVariantMap administrator = reviewer;
        administrator.insert(QStringLiteral("admin"), true);
        put(QStringLiteral("projects/p/users/alice"),
            { { QStringLiteral("permissions"), administrator } });
        put(QStringLiteral("projects/p/users/bob"),
            { { QStringLiteral("permissions"), reviewer } });
        // Two days; scenes 12 and 14 and a clip without a scene.
        clip("A001C001", "20240501", "12", "1", "A", "10:00:03:00");
        // The time codes run against the names on purpose of the sort check: A001C001 is at second
        // 3, A001C002 at 1 and B001C001 at 2, so the order by time code can't be mistaken for the
        // order by name.
        clip("A001C002", "20240501", "12", "2", "A", "10:00:01:00");
        clip("B001C001", "20240501", "12", "1", "B", "10:00:02:00");
        clip("A002C001", "20240502", "14", "1", "A", "11:00:00:00");
        // The empty scene must not become a row of the scenes grid, and camera C occurs on this
        // day only.
        clip("A002C002", "20240502", "", "", "C", "11:00:05:00");
    }
    // Stores one clip under the same data in both collections, clips_basic and clips. The name is
    // the document's id, so each clip of a test needs its own.
    void clip(const char *name, const char *date, const char *scene, const char *take,
        const char *camera, const char *timecode)
    {
        const QVariantMap data { { QStringLiteral("name"), QLatin1String(name) },
            { QStringLiteral("date"), QLatin1String(date) },
            { QStringLiteral("scene"), QLatin1String(scene) },
            { QStringLiteral("shot"), QStringLiteral("A") },
            { QStringLiteral("take"), QLatin1String(take) },
            { QStringLiteral("camera"), QLatin1String(camera) },
            { QStringLiteral("timecode"), QLatin1String(timecode) },
            { QStringLiteral("thumb"),
                QStringLiteral("https://127.0.0.1:9/") + QLatin1String(name) },
            { QStringLiteral("circled"), true }, { QStringLiteral("hasVideo"), true } };
        put(QStringLiteral("projects/p/clips_basic/") + QLatin1String(name), data);
        put(QStringLiteral("projects/p/clips/") + QLatin1String(name), data);
    }
};

// One walk whose steps build on each other: the filter left by the day's page decides what the
// search suggests, and the search's way back decides what is listed next. Moving a step changes
// the expectations after it.
TEST_F(BrowserItest, BrowseDaysAndScenesOpenADaySortFilterAndSearch)
{
    Client alice(as(QStringLiteral("alice")), QStringLiteral("alice"), QStringLiteral("p"));
    ASSERT_TRUE(until([&] { return alice.loaded() != nullptr; }));
    auto home = alice.home();
    EXPECT_EQ(home->content(), HomePageModel::Content::Tabs);
    EXPECT_EQ(home->projectName(), QStringLiteral("Harbour"));
    ASSERT_EQ(home->dates()->rowCount(), 2);
    // The latest day is row 0, so row 1, opened below, is May 1.
    EXPECT_EQ(home->dates()->value(0, "title").toString(), QStringLiteral("Thu, May 2"));
    // Five clips but two scenes: A002C002 has none and adds no row.
    ASSERT_EQ(home->scenes()->rowCount(), 2);
    EXPECT_EQ(home->scenes()->value(0, "name").toString(), QStringLiteral("12"));

    // The first day: its clips, then by time code, then camera A only.
    home->openDay(1);
    ASSERT_EQ(alice.opened.size(), 1);
    // A copy, because later openings append to the list and may move its elements.
    const ClipsRoute day = alice.opened[0];
    EXPECT_EQ(day.date, QStringLiteral("20240501"));
    // The cameras of this day's clips only; C was used on May 2.
    EXPECT_EQ(day.cameras, (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    auto page = alice.clipsPage(day);
    EXPECT_EQ(page->dayTitle(), QStringLiteral("Wed, May 1"));
    EXPECT_EQ(names(page->clips()->items()),
        (QStringList {
            QStringLiteral("A001C001"), QStringLiteral("A001C002"), QStringLiteral("B001C001") }));
    // Seconds 1, 2 and 3 belong to A001C002, B001C001 and A001C001, the order expected next.
    page->sort(int(SortClipsBy::timeCode));
    EXPECT_EQ(names(page->clips()->items()),
        (QStringList {
            QStringLiteral("A001C002"), QStringLiteral("B001C001"), QStringLiteral("A001C001") }));
    // Both cameras start out chosen, so choosing B takes it out. The two clips of camera A remain,
    // still by time code.
    page->chooseCamera(QStringLiteral("B"));
    EXPECT_EQ(names(page->clips()->items()),
        (QStringList { QStringLiteral("A001C002"), QStringLiteral("A001C001") }));
    // Back home: the day's filter stays in force.
    alice.back.open();
    // The filter lives in the cubit, so it survives the page.
    page.reset();

    // The search finds the scenes of the clips that the day's filter lets through (camera A of
    // the first day), and opens one with the cameras of those clips; back empties the filter.
    auto search = alice.search();
    search->setQuery(QStringLiteral("1"));
    // Both "12" and "14" contain the query, but the clip of scene 14 is from May 2 and the day's
    // filter still hides it.
    EXPECT_EQ(search->suggestions(), (QStringList { QStringLiteral("12") }));
    ASSERT_TRUE(search->submit());
    ASSERT_EQ(alice.opened.size(), 2);
    EXPECT_EQ(alice.opened[1].scene, QStringLiteral("12"));
    // Camera B also shot scene 12, but its clip was filtered out when the scene was opened, so the
    // route names A alone.
    EXPECT_EQ(alice.opened[1].cameras, (QStringList { QStringLiteral("A") }));
    // Three clips, not two: the scene's filter has replaced the one by day and camera, so B001C001
    // is listed again.
    EXPECT_EQ(names(alice.loaded()->clips).size(), 3);
    alice.back.open();
    EXPECT_FALSE(search->sceneOpen());
    EXPECT_EQ(alice.cubit.currentFilter(), Filter {});
    // All five, including the clip without a scene.
    EXPECT_EQ(alice.loaded()->clips.size(), 5);
    EXPECT_EQ(home->content(), HomePageModel::Content::Tabs);
    // The search is shown again with its query and the suggestions of every clip now; a second
    // scene from there.
    EXPECT_EQ(search->query(), QStringLiteral("1"));
    EXPECT_EQ(search->suggestions(), (QStringList { QStringLiteral("12"), QStringLiteral("14") }));
    search->openScene(QStringLiteral("14"));
    ASSERT_EQ(alice.opened.size(), 3);
    EXPECT_EQ(alice.opened[2].scene, QStringLiteral("14"));
    // Nothing is filtered now; A is simply the only camera with a clip in scene 14.
    EXPECT_EQ(alice.opened[2].cameras, (QStringList { QStringLiteral("A") }));
    EXPECT_EQ(alice.cubit.currentFilter().scene, QStringLiteral("14"));
    alice.back.open();
    EXPECT_EQ(alice.cubit.currentFilter(), Filter {});
    // Closing the search empties the filter as well.
    alice.cubit.filter(Filter { std::nullopt, QStringLiteral("20240502") });
    // The day's filter above was set straight on the cubit, not by the search, and close() empties
    // it all the same.
    search->close();
    EXPECT_EQ(alice.cubit.currentFilter(), Filter {});
}

// The seeded demo data as the demo account sees it: the demo project with its days and scenes,
// "Demo One Day" straight on its day's clips, "Demo Days" as the days grid.
TEST(BrowserDemoItest, TheSeededProjectsShowEveryLayoutAndTheDemoProjectBrowses)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    // Declared before the clients, which use its database, so that it is destroyed after them.
    test_support::DemoProjectStage stage;
    ASSERT_TRUE(stage.start(1024 * 1024));
    using test_support::processEventsUntil;

    Client demo(*stage.db, stage.uid, test_support::DemoProjectStage::kProjectId);
    // Waits for the full count and not just for a loaded state, so the rows below are compared
    // with the complete list.
    ASSERT_TRUE(
        processEventsUntil([&] { return demo.loaded() && demo.loaded()->counter.clips == 5; }));
    auto home = demo.home();
    EXPECT_EQ(home->content(), HomePageModel::Content::Tabs);
    EXPECT_EQ(home->projectName(), QStringLiteral("Demo Project"));
    ASSERT_EQ(home->dates()->rowCount(), 2);
    EXPECT_EQ(home->dates()->value(0, "title").toString(), QStringLiteral("Thu, May 2"));
    ASSERT_EQ(home->scenes()->rowCount(), 2);
    EXPECT_EQ(home->scenes()->value(1, "name").toString(), QStringLiteral("14"));

    // Row 0 is scene "12", as row 1 was "14" above.
    home->openScene(0);
    ASSERT_EQ(demo.opened.size(), 1);
    EXPECT_EQ(demo.opened[0].scene, QStringLiteral("12"));
    EXPECT_EQ(demo.opened[0].cameras, (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    auto page = demo.clipsPage(demo.opened[0]);
    EXPECT_EQ(names(page->clips()->items()),
        (QStringList {
            QStringLiteral("A001C001"), QStringLiteral("A001C002"), QStringLiteral("B001C001") }));
    demo.back.open();
    page.reset();
    // Row 0 again means the latest day, here May 2.
    home->openDay(0);
    ASSERT_EQ(demo.opened.size(), 2);
    EXPECT_EQ(demo.opened[1].date, QStringLiteral("20240502"));
    page = demo.clipsPage(demo.opened[1]);
    EXPECT_EQ(names(page->clips()->items()),
        (QStringList { QStringLiteral("A002C001"), QStringLiteral("A002C002") }));
    demo.back.open();

    // The same account and database with another project: each client has its own current project,
    // so `demo` stays as it is.
    Client oneDay(*stage.db, stage.uid, QStringLiteral("kestrane-demo-one-day"));
    ASSERT_TRUE(
        processEventsUntil([&] { return oneDay.loaded() && oneDay.loaded()->counter.clips == 6; }));
    auto oneDayHome = oneDay.home();
    EXPECT_EQ(oneDayHome->content(), HomePageModel::Content::OneDay);
    EXPECT_EQ(oneDayHome->oneDayDate(), QStringLiteral("20240503"));
    EXPECT_EQ(
        oneDayHome->oneDayCameras(), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));

    Client days(*stage.db, stage.uid, QStringLiteral("kestrane-demo-days"));
    ASSERT_TRUE(
        processEventsUntil([&] { return days.loaded() && days.loaded()->counter.clips == 12; }));
    auto daysHome = days.home();
    EXPECT_EQ(daysHome->content(), HomePageModel::Content::Days);
    EXPECT_EQ(daysHome->dates()->rowCount(), 3);
    // Days without any scene go with the plain days grid; the demo project's two scenes went with
    // the tabs.
    EXPECT_EQ(daysHome->scenes()->rowCount(), 0);
}

// Two clients with separate sign-ins and clocks share one store. Bob's refused attempt comes
// first, while all five clips exist, so the drop to three afterwards is alice's deletion alone.
TEST_F(BrowserItest, AnAdministratorDeletesTwoClipsASecondClientSeesThemGoneAMemberIsRefused)
{
    Client alice(as(QStringLiteral("alice")), QStringLiteral("alice"), QStringLiteral("p"));
    Client bob(as(QStringLiteral("bob")), QStringLiteral("bob"), QStringLiteral("p"));
    ASSERT_TRUE(until([&] { return alice.loaded() && bob.loaded(); }));
    ASSERT_EQ(bob.loaded()->counter.clips, 5);

    // The member may not select, and the rules refuse his deletion all the same.
    auto bobsPage = bob.clipsPage({ std::nullopt, QStringLiteral("20240501"), {} });
    EXPECT_FALSE(bobsPage->canSelect());
    // Calls the repository directly, past the page that won't let him select, so the refusal comes
    // from the store's rules and not from the screen.
    EXPECT_EQ(
        errorOf(bob.clips.deleteClips(QStringLiteral("p"), bob.loaded()->clips.toList().mid(0, 1))),
        FirestoreException::Code::PermissionDenied);
    EXPECT_TRUE(exists(QStringLiteral("projects/p/clips_basic/") + bob.loaded()->clips[0].name));

    auto page = alice.clipsPage({ std::nullopt, std::nullopt, {} });
    ASSERT_TRUE(page->canSelect());
    // Kept from before the deletion, since the selection is by row and the rows move once clips
    // are gone.
    const ClipList shown = page->clips()->items();
    // Two rows with one between them: the clip of row 1 has to survive.
    page->setSelection({ 0, 2 });
    wait(page->deleteSelection());
    EXPECT_TRUE(page->deleteError().isEmpty()) << page->deleteError().toStdString();
    EXPECT_EQ(page->selectedCount(), 0);

    // The second client's list, after its 4-second window.
    ASSERT_TRUE(until([&] {
        // Bob's clock moves only when told to. It is advanced on every poll because the change may
        // reach him after an earlier advance.
        bob.clock.advance(std::chrono::seconds(4));
        return bob.loaded()->counter.clips == 3;
    }));
    const QStringList left = names(bob.loaded()->clips);
    EXPECT_FALSE(left.contains(shown[0].name));
    EXPECT_FALSE(left.contains(shown[2].name));
    EXPECT_TRUE(left.contains(shown[1].name));
    // The clip's document in the second collection has to go too, not only its entry in the list.
    EXPECT_FALSE(exists(QStringLiteral("projects/p/clips/") + shown[0].name));
}

} // namespace
} // namespace kestrane::browser
