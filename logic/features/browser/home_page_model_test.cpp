/*
 * Drives HomePageModel through its sources and checks the content, grids, filters and routes that
 * come out. The earlier cases use plain values and cubits that are changed by hand and then
 * announced. The later ones put the real CurrentProject and ClipsCubit behind the model, with
 * fakes delivering records and clip lists, so that the order of arrival can be controlled. The
 * source lambdas point back into these fixtures, so a fixture is declared before its model and
 * outlives it.
 */
#include "features/browser/home_page_model.h"

#include "change_notifiers/current_project.h"
#include "features/bins/testing/fake_bins_list_repository.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/zen_mode.h"
#include "repositories/testing/fake_project_clips.h"
#include "state/change_notifier.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

// The permissions stay those of the empty project, so a caller that wants the days and scenes has
// to add dailies itself.
projects::Project project(const char *id, bool mfaRequired)
{
    projects::Project p = projects::Project::empty();
    p.id = QString::fromLatin1(id);
    p.name = QString::fromLatin1(id);
    p.mfaRequired = mfaRequired;
    return p;
}

// The current project and the user's second-factor flag, each with its notifier.
struct Sources {
    projects::Project current = projects::Project::empty();
    bool userUsesSecondFactor = false;
    state::ChangeNotifier projectChanges;
    state::ChangeNotifier userChanges;

    // The lambdas capture this and read the fields when called, so changing a field has no effect
    // on the model until the matching notifier fires. The projects and clips sources stay unset
    // here, which makes the content Empty whenever it is not Lock.
    HomePageModel::Sources get()
    {
        HomePageModel::Sources s;
        s.project = [this] { return current; };
        s.changes = &projectChanges;
        s.userUsesSecondFactor = [this] { return userUsesSecondFactor; };
        s.userChanges = &userChanges;
        return s;
    }
};

TEST(HomePageLock, ShownOnlyForAProjectThatRequiresASecondFactorTheUserDoesNotUse)
{
    struct Case {
        const char *name;
        bool hasProject;
        bool mfaRequired;
        bool userUsesSecondFactor;
        bool locked;
    };
    const Case cases[] = {
        { "no project", false, false, false, false },
        { "project without the requirement", true, false, false, false },
        { "required, user without a second factor", true, true, false, true },
        { "required, user with a second factor", true, true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        if (c.hasProject)
            sources.current = project("p1", c.mfaRequired);
        sources.userUsesSecondFactor = c.userUsesSecondFactor;
        // The constructor makes the first decision, so the project and the flag have to be in
        // place before this line; nothing is notified afterwards.
        HomePageModel model(sources.get());
        EXPECT_EQ(model.locked(), c.locked);
    }
}

TEST(HomePageLock, FollowsTheUserRecordAndTheChoiceOfProject)
{
    Sources sources;
    sources.current = project("locked", true);
    HomePageModel model(sources.get());
    // The spy starts after construction, so the first decision is not among the changes it counts.
    QSignalSpy changes(&model, &HomePageModel::contentChanged);
    ASSERT_TRUE(model.locked());

    // Signed in again with the code: the record says a second factor is in use.
    sources.userUsesSecondFactor = true;
    sources.userChanges.notifyListeners();
    EXPECT_FALSE(model.locked());

    // Another user without one, then a project without the requirement, then the locked one again.
    sources.userUsesSecondFactor = false;
    sources.userChanges.notifyListeners();
    EXPECT_TRUE(model.locked());
    sources.current = project("open", false);
    // The new project differs from the cached one, so readProject() stores it and decides again;
    // an equal project would have stopped there.
    sources.projectChanges.notifyListeners();
    EXPECT_FALSE(model.locked());
    sources.current = project("locked", true);
    sources.projectChanges.notifyListeners();
    EXPECT_TRUE(model.locked());
    // One signal for each switch: unlocked by the record, locked by the next user, unlocked by the
    // open project, locked by the last one. A repeated signal for the same content would raise the
    // count.
    EXPECT_EQ(changes.count(), 4);
}


// A project of the signed-in user with the dailies right.
projects::Project dailiesProject(const char *id)
{
    projects::Project p = project(id, false);
    p.permissions = { users::Permission::user, users::Permission::dailies };
    return p;
}

Date day(const char *date, QStringList cameras = { QStringLiteral("A") })
{
    // The 3 is the number of clips of the day, which loadClips() relies on when it adds up its
    // counter.
    return Date { QString::fromLatin1(date), QStringLiteral("https://p/") + QLatin1String(date),
        3, std::move(cameras) };
}

Scene homeScene(const char *name, QStringList cameras)
{
    Scene s;
    s.name = QString::fromLatin1(name);
    s.cameras = std::move(cameras);
    s.count = 2;
    return s;
}

// The whole of the home page's inputs, each one the test can change.
struct Browser {
    Sources base;
    QString userId = QStringLiteral("u1");
    state::Cubit<projects::ProjectsState> projects { projects::ProjectsState::initial() };
    state::Cubit<ClipsState> clips { ClipsState::initial() };
    QList<Filter> filters;
    bool showUncircled = true;
    ZenMode zen;
    test_support::FakeBinsListRepository bins;
    QList<ClipsRoute> opened;
    QCoro::Task<void> (*openClips)(Browser &, ClipsRoute) = nullptr;

    // Adds the remaining sources to those of base. chosenProjectId stays unset, so the current
    // project counts as the chosen one and its clips are used throughout.
    HomePageModel::Sources get()
    {
        HomePageModel::Sources s = base.get();
        s.userId = [this] { return userId; };
        s.projects = &projects;
        s.clips = &clips;
        s.filter = [this](const Filter &f) { filters.append(f); };
        s.showUncircled = [this] { return showUncircled; };
        s.zenMode = &zen;
        s.binsRepository = &bins;
        s.openClips = [this](const ClipsRoute &route) -> QCoro::Task<void> {
            opened.append(route);
            co_return;
        };
        s.localeName = [] { return QStringLiteral("en_US"); };
        return s;
    }
    void loadProjects(int n)
    {
        QList<projects::Project> list;
        // The projects are all alike, because the model takes nothing but the size of the list.
        for (int i = 0; i < n; ++i)
            list.append(project("p", false));
        projects.emit(projects::ProjectsState::loadSuccess(list));
    }
    void loadClips(QList<Date> dates, QList<Scene> scenes = {})
    {
        const int n = int(dates.size());
        const int s = int(scenes.size());
        // Three clips for each day keep the counter in step with day(): two days give Counter { 0,
        // 2, 6 }. With no days the clip count is 0 as well.
        clips.emit(ClipsState::loaded({}, scenes, dates, Counter { s, n, 3 * n }));
    }
    // The one project, the dailies "p1", of a person who hides the uncircled takes.
    void loadOneDailiesProjectHidingUncircled()
    {
        // The project is set without a notification, so this has to be called before the model is
        // made.
        base.current = dailiesProject("p1");
        loadProjects(1);
        showUncircled = false;
    }
};

TEST(HomePageContent, FollowsTheProjectsTheProjectAndTheClips)
{
    Browser b;
    b.base.current = dailiesProject("p1");
    HomePageModel model(b.get());
    // The project is known but the projects have not loaded, and that rule comes before any about
    // the project or its clips.
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty);
    b.loadProjects(0);
    // A count of 0 wins although p1 is still the current project.
    EXPECT_EQ(model.content(), HomePageModel::Content::NoProject);
    b.loadProjects(2);
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty); // clips not loaded yet
    b.loadClips({ day("20230315"), day("20230316") });
    EXPECT_EQ(model.content(), HomePageModel::Content::Days);
    EXPECT_EQ(model.dates()->rowCount(), 2);
    b.loadClips({ day("20230315") }, { homeScene("1", { QStringLiteral("A") }) });
    // A single day would be OneDay on its own; the one scene beside it turns the page to Tabs.
    EXPECT_EQ(model.content(), HomePageModel::Content::Tabs);
    EXPECT_EQ(model.scenes()->rowCount(), 1);

    // Without "dailies": the bins, even with clips.
    b.base.current.permissions = { users::Permission::user };
    // The clips are still loaded with a day and a scene, so the lost permission alone accounts for
    // the change.
    b.base.projectChanges.notifyListeners();
    EXPECT_EQ(model.content(), HomePageModel::Content::BinsOnly);
}

TEST(HomePageContent, ThePartOfTheProjectsChangesOnlyWithAFinishedLoad)
{
    Browser b;
    b.base.current = dailiesProject("p1");
    b.loadProjects(0);
    // The first reading takes the projects state as it is.
    HomePageModel model(b.get());
    EXPECT_EQ(model.content(), HomePageModel::Content::NoProject);
    b.projects.emit(projects::ProjectsState::loadInProgress());
    // A load in progress is no LoadSuccess, so the count of 0 from the earlier load stands and the
    // page does not flicker to Empty.
    EXPECT_EQ(model.content(), HomePageModel::Content::NoProject);
    b.loadProjects(1);
    // An archived project is no finished load either: the count stays at 1.
    b.projects.emit(projects::ProjectsState::projectArchived(project("p", false)));
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty); // one project; clips not loaded
}

TEST(HomePageContent, TheOneDayLayoutFiltersThatDayWithTheUsersUncircledSetting)
{
    Browser b;
    b.loadOneDailiesProjectHidingUncircled();
    HomePageModel model(b.get());
    // Loaded after the model is made, so the decision comes from the stateChanged connection and
    // not from the constructor.
    b.loadClips({ day("20230315", { QStringLiteral("A"), QStringLiteral("B") }) });
    EXPECT_EQ(model.content(), HomePageModel::Content::OneDay);
    EXPECT_EQ(model.oneDayDate(), QStringLiteral("20230315"));
    EXPECT_EQ(model.oneDayCameras(), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    // last() may not be called on an empty list, so the case has to stop here if no filter was
    // sent.
    ASSERT_FALSE(b.filters.isEmpty());
    Filter expected;
    expected.date = QStringLiteral("20230315");
    expected.showUncircled = false;
    EXPECT_EQ(b.filters.last(), expected);
}

TEST(HomePageContent, ADayOrASceneOpensItsClipsWithItsCameras)
{
    Browser b;
    b.loadOneDailiesProjectHidingUncircled();
    HomePageModel model(b.get());
    // Two days and a scene give Tabs, a layout for which decide() sends no filter. What is
    // recorded from here on comes from opening a row.
    b.loadClips({ day("20230316", { QStringLiteral("B") }), day("20230315") },
        { homeScene("7a", { QStringLiteral("A"), QStringLiteral("C") }) });
    b.filters.clear();

    model.openDay(0);
    ASSERT_EQ(b.opened.size(), 1);
    // The route carries the cameras of that day, B, and not the A of the other one; the scene is
    // left unset.
    EXPECT_EQ(b.opened[0], (ClipsRoute { std::nullopt, QStringLiteral("20230316"), { QStringLiteral("B") } }));
    Filter dayFilter;
    dayFilter.date = QStringLiteral("20230316");
    dayFilter.showUncircled = false;
    ASSERT_EQ(b.filters.size(), 1);
    EXPECT_EQ(b.filters[0], dayFilter);
    // The zen mode is disabled on the way in and again on the way back.
    EXPECT_TRUE(b.zen.timerPending());

    model.openScene(0);
    ASSERT_EQ(b.opened.size(), 2);
    EXPECT_EQ(b.opened[1].scene, QStringLiteral("7a"));
    EXPECT_EQ(b.opened[1].cameras, (QStringList { QStringLiteral("A"), QStringLiteral("C") }));
    // The scene goes into the filter as well as the route, as the date does for a day.
    EXPECT_EQ(b.filters.last().scene, QStringLiteral("7a"));
    model.openScene(5); // no such row
    EXPECT_EQ(b.opened.size(), 2);
}

TEST(HomePageContent, TheBinsListFollowsTheProjectOnlyWhenItsIdChanges)
{
    Browser b;
    b.base.current = project("p1", false);
    b.loadProjects(1);
    HomePageModel model(b.get());
    EXPECT_EQ(model.content(), HomePageModel::Content::BinsOnly);
    bins::BinsCubit *cubit = model.bins()->cubit();
    // The case compares this pointer later, and two null pointers would match without proving
    // anything.
    ASSERT_TRUE(cubit);
    b.base.current.name = QStringLiteral("Renamed");
    b.base.projectChanges.notifyListeners();
    EXPECT_EQ(model.bins()->cubit(), cubit);
    // A rebuilt cubit could happen to get the same address, so the number of requests must stay at
    // 1 too.
    EXPECT_EQ(b.bins.requests.size(), 1);
}

// The home page over the real current project and clips state holder, with the projects'
// records and clip lists that the test delivers.
struct ChosenProjects {
    test_support::ChosenProjectFake projects;
    test_support::ProjectClipsFake clipLists;
    // Members are built from top to bottom and destroyed the other way round, so the current
    // project is made after the fake it reads, and the clips holder, which reads both the project
    // and the lists, goes before them.
    change_notifiers::CurrentProject current { projects };
    ClipsCubit clips { current, clipLists };
    state::Cubit<projects::ProjectsState> projectsState { projects::ProjectsState::initial() };
    QList<ClipsRoute> opened;

    ChosenProjects()
    {
        current.setCurrentUserId(QStringLiteral("u1"));
        projectsState.emit(projects::ProjectsState::loadSuccess(
            { project("big", false), project("small", false) }));
    }
    // Closes the clips holder while the project and the lists it was made over still exist.
    ~ChosenProjects() { clips.close(); }

    // The chosen id and the project come from the same object but have separate notifiers, so the
    // two can disagree between setCurrentProjectId() and deliver(). The filter reaches the real
    // cubit, so a one-day decision really narrows its clips. With showUncircled unset, the model
    // falls back to true.
    HomePageModel::Sources get()
    {
        HomePageModel::Sources s;
        s.project = [this] { return current.project(); };
        s.changes = &current;
        s.chosenProjectId = [this] { return current.currentProjectId(); };
        s.chosenChanges = &current.projectIdChanges();
        s.projects = &projectsState;
        s.clips = &clips;
        s.filter = [this](const Filter &f) { clips.filter(f); };
        s.openClips = [this](const ClipsRoute &route) -> QCoro::Task<void> {
            opened.append(route);
            co_return;
        };
        s.localeName = [] { return QStringLiteral("en_US"); };
        return s;
    }
    // Chooses the project and delivers its record, with the rights to browse all its clips.
    void choose(const char *id)
    {
        // The id comes first and the record second, which is the order whose gap the
        // chosen-project case examines by calling the two steps apart.
        current.setCurrentProjectId(QString::fromLatin1(id));
        deliver(id);
    }
    void deliver(const char *id)
    {
        using users::Permission;
        projects.deliver(QString::fromLatin1(id),
            { Permission::user, Permission::dailies, Permission::uncircled,
                Permission::hiddenTag });
    }
};

ClipBasic shotOn(const QString &name, const QString &date, const QString &scene = QString())
{
    ClipBasic c;
    c.name = name;
    c.scene = scene;
    c.date = date;
    c.thumb = QStringLiteral("https://thumbs.example.com/") + name + QStringLiteral(".jpg");
    // The camera is the first letter of the name: "A001" gives "A".
    c.camera = name.left(1);
    c.circled = true;
    return c;
}

QStringList dayTitles(const HomePageModel &model)
{
    QStringList titles;
    const DateListModel &dates = *model.dates();
    // The title role is looked up by name, so the helper does not depend on its number.
    for (int row = 0; row < dates.rowCount(); ++row)
        titles.append(dates.data(dates.index(row), dates.roleNames().key("title")).toString());
    return titles;
}

// A clip whose date text is empty has its day: a card titled with the empty text that opens its
// clips, with or without scenes and other days; the only day is the one-day layout of its clips.
TEST(HomePageDays, ClipsWithAnEmptyDateHaveTheirDay)
{
    struct Case {
        const char *name;
        QList<ClipBasic> clips;
        HomePageModel::Content content;
        QStringList titles;
    };
    // A null QString compares equal to an empty one, so it serves both as the input date and as
    // the expected title.
    const QString none;
    const Case cases[] = {
        { "beside a day, with a scene",
            { shotOn(QStringLiteral("A001"), QStringLiteral("20230315"), QStringLiteral("1")),
                shotOn(QStringLiteral("A002"), none, QStringLiteral("1")) },
            HomePageModel::Content::Tabs, { QStringLiteral("Wed, Mar 15"), none } },
        { "beside a day, without scenes",
            { shotOn(QStringLiteral("A001"), QStringLiteral("20230315")),
                shotOn(QStringLiteral("A002"), none) },
            HomePageModel::Content::Days, { QStringLiteral("Wed, Mar 15"), none } },
        { "the only day", { shotOn(QStringLiteral("A002"), none) }, HomePageModel::Content::OneDay,
            { none } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChosenProjects b;
        // The clips arrive before the model exists, so its constructor has to decide from a state
        // that is already loaded.
        b.choose("big");
        b.clipLists.basic(QStringLiteral("big")).add(c.clips);
        HomePageModel model(b.get());
        EXPECT_EQ(model.content(), c.content);
        EXPECT_EQ(dayTitles(model), c.titles);
        // For a single day decide() has already set the filter, so there is no row to open.
        // Otherwise the day is opened by its row: the titles "Wed, Mar 15" and "" put it at row 1.
        // Both ways must leave the clips holder with the same result, checked below.
        if (c.content == HomePageModel::Content::OneDay) {
            EXPECT_EQ(model.oneDayDate(), none);
        } else {
            model.openDay(int(c.titles.indexOf(none)));
            ASSERT_EQ(b.opened.size(), 1);
            // The route's date is optional, and an unset optional never equals a string, so this
            // also proves that an empty date is passed on as a date.
            EXPECT_EQ(b.opened[0].date, none);
        }
        const auto *loaded = b.clips.state().as<ClipsState::Loaded>();
        ASSERT_TRUE(loaded);
        // In the two-day cases one of two clips remains, which shows that a filter on the empty
        // date selects that day and does not mean every day.
        ASSERT_EQ(loaded->clips.size(), 1);
        EXPECT_EQ(loaded->clips[0].name, QStringLiteral("A002"));
    }
}

// Another project is chosen while its record is on its way, and the former project's clips keep
// coming: the page shows none of the former project's days; the chosen one's come with its list.
TEST(HomePageDays, FollowTheChosenProjectWhileTheFormerStreamStillDelivers)
{
    ChosenProjects b;
    b.choose("big");
    // The reference is kept so that the former project's list can go on delivering after the
    // choice has moved on.
    auto &big = b.clipLists.basic(QStringLiteral("big"));
    big.add({ shotOn(QStringLiteral("A001"), QStringLiteral("20230315")),
        shotOn(QStringLiteral("A002"), QStringLiteral("20230316")) });
    HomePageModel model(b.get());
    ASSERT_EQ(model.content(), HomePageModel::Content::Days);
    ASSERT_EQ(model.dates()->rowCount(), 2);

    b.current.setCurrentProjectId(QStringLiteral("small"));
    // The chosen id is "small" while the cached project is still "big", so decide() ignores the
    // loaded clips and empties the grid, although the clips holder has received nothing new.
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty);
    EXPECT_EQ(model.dates()->rowCount(), 0);
    // A third day on the former list would show as three rows if the model took the state as it
    // came.
    big.add({ shotOn(QStringLiteral("A001"), QStringLiteral("20230315")),
        shotOn(QStringLiteral("A002"), QStringLiteral("20230316")),
        shotOn(QStringLiteral("A003"), QStringLiteral("20230317")) });
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty);
    EXPECT_EQ(model.dates()->rowCount(), 0);

    // The chosen project's record: still nothing of the former, until its own list.
    b.deliver("small");
    // The record has made the two ids equal, so the model's own guard no longer holds the clips
    // back. The page stays Empty only if the clips holder itself has let go of the former
    // project's list.
    big.add({ shotOn(QStringLiteral("A001"), QStringLiteral("20230315")) });
    EXPECT_EQ(model.content(), HomePageModel::Content::Empty);
    EXPECT_EQ(model.dates()->rowCount(), 0);
    b.clipLists.basic(QStringLiteral("small"))
        .add({ shotOn(QStringLiteral("B001"), QStringLiteral("20240101")),
            shotOn(QStringLiteral("B002"), QStringLiteral("20240102")) });
    EXPECT_EQ(model.content(), HomePageModel::Content::Days);
    // The days come newest first although they were added oldest first, and both belong to
    // "small".
    EXPECT_EQ(dayTitles(model),
        (QStringList { QStringLiteral("Tue, Jan 2"), QStringLiteral("Mon, Jan 1") }));
}

} // namespace
} // namespace kestrane::browser
