/*
 * Runs the repository on databases written into a temporary home folder and checks the lists it
 * publishes and the lines it logs. A test lays out folders, calls start() and then waits with the
 * until helpers, which run the event loop and move a fake clock on. The 200 ms quiet period before
 * a list and the 50 ms wait after a lock is gone pass only as that clock moves, so a test can hold
 * time still to prove an order of events. Where file events must be timed too, a watcher fed by
 * hand replaces the system's.
 */
#include "features/silverstack/silverstack_repository.h"

#include "async/tasks.h"
#include "async/testing/recorder.h"
#include "async/testing/run_to_end.h"
#include "features/projects/testing/project_samples.h"
#include "features/silverstack/testing/silverstack_generator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::silverstack
{
namespace
{

using namespace std::chrono_literals;
using test_support::GeneratorOptions;
using test_support::processEventsUntil;
using test_support::ScopedLogRecorder;
using test_support::SilverstackDb;
using test_support::SilverstackHome;

// Fits the searched pattern "Silverstack{Lab,}{7,8}*", for tests in which the support folder's
// name does not matter.
const QString kSupport = QStringLiteral("Silverstack8");

// The uid comes back as the id of the loaded project, and "A" gives the name "Project A", which
// the tests compare.
GeneratorOptions withId(const char *publicUid)
{
    GeneratorOptions options;
    options.publicUid = QLatin1String(publicUid);
    options.projectName = QStringLiteral("Project ") + QLatin1String(publicUid);
    return options;
}

// A file watcher whose events the test hands in.
class HandFedWatcher : public files::FolderWatcher
{
public:
    // Path and options are ignored: after the start listing the repository learns of a change on
    // disk only when the test adds an event for it.
    async::Stream<files::FolderEvent> watch(QString, files::FolderWatchOptions) override
    {
        return events.stream();
    }
    void created(const QString &path, bool folder = false)
    {
        events.add({ files::FolderEvent::Kind::Created, path, {}, folder });
    }
    async::StreamController<files::FolderEvent> events;
};

class SilverstackRepositoryTest : public ::testing::Test
{
protected:
    // Overwrites home and clock in the given options and keeps the loaders and the watcher.
    // Databases that are to count as found at start must exist before this call.
    void start(SilverstackRepository::Options options = {})
    {
        options.home = dir.path();
        options.clock = &clock;
        repository = std::make_unique<SilverstackRepository>(std::move(options));
        subscription = repository->projects().listen(
            [this](const SilverstackProjects &list) { lists.push_back(list); });
    }

    // Lets the events, loads and the debounce run until the latest list passes the test.
    bool until(const std::function<bool(const SilverstackProjects &)> &test)
    {
        // Each check moves the clock by 100 ms, so the 50 ms lock wait ends within one check and
        // the 200 ms quiet period within two. The test never sees a missing list, but it may see
        // an empty one: a test that calls first() must have waited for a project before.
        return processEventsUntil(
            [&] {
                clock.advance(100ms);
                return !lists.empty() && test(lists.back());
            },
            20s);
    }
    // A count of 0 needs an empty list that was really published; having received no list yet does
    // not pass.
    bool untilCount(qsizetype count)
    {
        return until([count](const SilverstackProjects &l) { return l.size() == count; });
    }
    // Looks through all recorded info lines, so a line logged before this call also ends the wait.
    bool untilLogged(const QString &prefix)
    {
        return processEventsUntil([&] {
            clock.advance(10ms);
            for (const QString &line : infos())
                if (line.startsWith(prefix))
                    return true;
            return false;
        });
    }
    QStringList infos() const
    {
        return logs->messages(QStringLiteral("ISilverstackRepository"), logging::Level::Info);
    }
    // The ids in list order, with a star behind the id of an opened project: "A*" is project A
    // with its lock.
    static QStringList ids(const SilverstackProjects &list)
    {
        QStringList out;
        for (const SilverstackProject &p : list)
            out.append(p.id + (p.opened ? QStringLiteral("*") : QString()));
        return out;
    }

    ScopedLogRecorder logs;
    QTemporaryDir dir;
    SilverstackHome home { dir.path() };
    // Declared before the repository and so destroyed after it, because the options hand the
    // repository a pointer to this clock.
    async::FakeClock clock;
    std::unique_ptr<SilverstackRepository> repository;
    async::Subscription subscription;
    std::vector<SilverstackProjects> lists;
};

TEST_F(SilverstackRepositoryTest, NoSupportFolderGivesOneEmptyListForGood)
{
    start();
    ASSERT_TRUE(untilCount(0));
    EXPECT_TRUE(infos().contains(u"No Silverstack found"_qs));
    // Silverstack installed later is not seen.
    SilverstackDb db = home.createProject(kSupport, QStringLiteral("1"));
    // One second, five times the quiet period, so that a second list would be due by now.
    for (int i = 0; i < 10; ++i)
        clock.advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(lists.size(), 1u);
}

// Of six databases three are found. D lies below version 6, E has a blank before the 8, and the
// folder of F does not begin with "Project-".
TEST_F(SilverstackRepositoryTest, TheProjectsOfTheSearchedSupportFoldersAtStart)
{
    home.makeRoot();
    SilverstackDb locked = home.createProject(kSupport, QStringLiteral("A"), withId("A"));
    SilverstackHome::lock(locked.path());
    SilverstackDb lab = home.createProject(u"SilverstackLab7"_qs, QStringLiteral("B"), withId("B"));
    SilverstackDb later
        = home.createProject(u"Silverstack8.1 beta"_qs, QStringLiteral("C"), withId("C"));
    SilverstackDb old = home.createProject(u"Silverstack6"_qs, QStringLiteral("D"), withId("D"));
    SilverstackDb spaced
        = home.createProject(u"Silverstack 8"_qs, QStringLiteral("E"), withId("E"));
    QDir().mkpath(home.root() + QStringLiteral("/Silverstack8/Other-F"));
    SilverstackDb::create(
        home.root() + QStringLiteral("/Silverstack8/Other-F/Project.psdb"), withId("F"));
    start();
    ASSERT_TRUE(untilCount(3));
    // Not the order of creation, which was A, B, C: both Silverstack8 folders come before
    // SilverstackLab7.
    EXPECT_EQ(ids(lists.back()), (QStringList { u"A*"_qs, u"C"_qs, u"B"_qs }));
    EXPECT_EQ(lists.back().first().dbPath(), locked.path());
    EXPECT_EQ(lists.back().first().name, u"Project A"_qs);
    EXPECT_TRUE(infos().contains(u"Opened "_qs + lists.back().first().toString()));
}

// Two kinds of failure, a database without a project row and a file that is no database, must each
// cost one warning and no more than their own project.
TEST_F(SilverstackRepositoryTest, ADatabaseThatFailsToLoadIsLeftOut)
{
    home.makeRoot();
    SilverstackDb good = home.createProject(kSupport, QStringLiteral("1"), withId("1"));
    GeneratorOptions noRow = withId("2");
    noRow.projectRow = false;
    SilverstackDb empty = home.createProject(kSupport, QStringLiteral("2"), noRow);
    QDir().mkpath(home.projectFolder(kSupport, u"3"_qs));
    QFile junk(home.projectFolder(kSupport, u"3"_qs) + QStringLiteral("/Project.psdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no database");
    junk.close();
    SilverstackRepository::Options options;
    // With no loadFound given, this loader also serves the databases found at start. Its pause
    // returns at once, so the wait for the missing row of project 2 ends without the fake clock.
    options.load = [](QString path) {
        SilverstackProject::LoadOptions load;
        load.rowWaitLimit = 200ms;
        load.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        return SilverstackProject::load(std::move(path), std::move(load));
    };
    start(std::move(options));
    ASSERT_TRUE(untilCount(1));
    EXPECT_EQ(ids(lists.back()), QStringList { u"1"_qs });
    const QStringList warnings
        = logs->messages(QStringLiteral("ISilverstackRepository"), logging::Level::Warning);
    ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
    for (const QString &warning : warnings)
        EXPECT_TRUE(warning.startsWith(
            u"SilverstackProjectException: Failed to load Silverstack project db from "_qs));
}

TEST_F(SilverstackRepositoryTest, DatabasesWithoutAProjectRowAtStartHoldNothingUp)
{
    home.makeRoot();
    SilverstackDb good = home.createProject(kSupport, QStringLiteral("1"), withId("1"));
    std::vector<SilverstackDb> rowless;
    for (const char *id : { "2", "3", "4", "5" }) {
        GeneratorOptions noRow = withId(id);
        noRow.projectRow = false;
        rowless.push_back(home.createProject(kSupport, QLatin1String(id), noRow));
    }
    start();
    // Without the clock moving on: none of them waits for a row to appear.
    ASSERT_TRUE(processEventsUntil([&] {
        // All four warnings must come while the clock stands still; a loader that paused for the
        // row would hang here.
        return logs->messages(QStringLiteral("ISilverstackRepository"), logging::Level::Warning)
                   .size()
            == 4;
    }));
    ASSERT_TRUE(untilCount(1));
    EXPECT_EQ(ids(lists.back()), QStringList { u"1"_qs });
    // The four failures must not publish lists of their own.
    EXPECT_EQ(lists.size(), 1u);
}

// Every load stops at the gate, so the third can only start if the repository does not wait for
// the first to end. Loading one after another would leave started at one path.
TEST_F(SilverstackRepositoryTest, TheDatabasesAtStartLoadSideBySide)
{
    home.makeRoot();
    std::vector<SilverstackDb> dbs;
    for (const char *id : { "1", "2", "3" })
        dbs.push_back(home.createProject(kSupport, QLatin1String(id), withId(id)));
    async::StreamController<bool> gate;
    QStringList started;
    SilverstackRepository::Options options;
    options.load = [&](QString path) -> QCoro::Task<SilverstackProject> {
        started.append(path);
        auto opening = async::firstValue(gate.stream());
        co_await opening;
        auto loading = SilverstackProject::load(path);
        co_return co_await loading;
    };
    start(std::move(options));
    ASSERT_TRUE(processEventsUntil([&] { return started.size() == 3; }))
        << started.join(u", "_qs).toStdString();
    // No partial list may come out while loads are still pending.
    EXPECT_TRUE(lists.empty());
    gate.add(true);
    ASSERT_TRUE(untilCount(3));
    EXPECT_EQ(ids(lists.back()), (QStringList { u"1"_qs, u"2"_qs, u"3"_qs }));
}

// Databases 1 and 2 share an id: the project of 2 is kept for its greater path, but at the place
// where the id first appeared, before OTHER. Database 4 comes after the start and is appended
// although its id is already listed.
TEST_F(SilverstackRepositoryTest, DuplicateIdsAtStartKeepTheGreaterPathButNotLater)
{
    home.makeRoot();
    SilverstackDb first = home.createProject(kSupport, QStringLiteral("1"), withId("SAME"));
    SilverstackDb second = home.createProject(kSupport, QStringLiteral("2"), withId("SAME"));
    SilverstackDb other = home.createProject(kSupport, QStringLiteral("3"), withId("OTHER"));
    start();
    ASSERT_TRUE(untilCount(2));
    EXPECT_EQ(ids(lists.back()), (QStringList { u"SAME"_qs, u"OTHER"_qs }));
    EXPECT_EQ(lists.back().first().dbPath(), second.path());

    SilverstackDb third = home.createProject(kSupport, QStringLiteral("4"), withId("SAME"));
    ASSERT_TRUE(untilCount(3));
    EXPECT_EQ(ids(lists.back()), (QStringList { u"SAME"_qs, u"OTHER"_qs, u"SAME"_qs }));
    EXPECT_EQ(lists.back().last().dbPath(), third.path());
    EXPECT_TRUE(untilLogged(u"Created SilverstackProject{name: Project SAME"_qs));
}

TEST_F(SilverstackRepositoryTest, ALockGoneAndBackWithin50msKeepsTheProjectOpen)
{
    home.makeRoot();
    SilverstackDb db = home.createProject(kSupport, QStringLiteral("1"), withId("1"));
    start();
    ASSERT_TRUE(untilCount(1));
    SilverstackHome::lock(db.path());
    ASSERT_TRUE(until([](const SilverstackProjects &l) { return l.first().opened; }));
    ASSERT_EQ(infos().filter(u"Opened "_qs).size(), 1);

    // Gone and back before the 50 ms wait ends (the fake clock stands still meanwhile).
    SilverstackHome::unlock(db.path());
    SilverstackHome::lock(db.path());
    // Waits without moving the clock, so the lock is seen again before the 50 ms can end.
    ASSERT_TRUE(processEventsUntil([&] { return infos().filter(u"Opened "_qs).size() == 2; }));
    // Moves 500 ms on, well past the wait, so that a pending close would have shown itself.
    for (int i = 0; i < 5; ++i)
        clock.advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(infos().filter(u"Closed "_qs).isEmpty());
    EXPECT_TRUE(lists.back().first().opened);

    // The same removal without a return does close the project, which shows that the check above
    // did not pass merely because closing never happens.
    SilverstackHome::unlock(db.path());
    ASSERT_TRUE(untilLogged(u"Closed "_qs));
    ASSERT_TRUE(until([](const SilverstackProjects &l) { return !l.first().opened; }));
}

TEST_F(SilverstackRepositoryTest, TrashAndDeletionRemoveProjects)
{
    home.makeRoot();
    SilverstackDb trashed = home.createProject(kSupport, QStringLiteral("1"), withId("1"));
    SilverstackDb deleted = home.createProject(kSupport, QStringLiteral("2"), withId("2"));
    SilverstackDb kept = home.createProject(kSupport, QStringLiteral("3"), withId("3"));
    SilverstackHome::addThumbnail(kept.path(), test_support::generatedUid(1));
    start();
    ASSERT_TRUE(untilCount(3));

    SilverstackHome::trash(trashed.path()); // the database stays
    ASSERT_TRUE(untilCount(2));
    EXPECT_EQ(ids(lists.back()), (QStringList { u"2"_qs, u"3"_qs }));
    ASSERT_TRUE(QFile::remove(deleted.path()));
    ASSERT_TRUE(untilCount(1));
    EXPECT_EQ(ids(lists.back()), QStringList { u"3"_qs });
    // The trash marker and the removed file are both logged as a deletion.
    EXPECT_EQ(infos().filter(u"Deleted "_qs).size(), 2);
}

TEST_F(SilverstackRepositoryTest, ATrashMarkerWithoutDatabaseIsUncaught)
{
    home.makeRoot();
    start();
    // Waiting for the first list makes sure that the marker is met as a watched event and not by
    // the listing at start.
    ASSERT_TRUE(untilCount(0));
    // Must be in place before the marker is made, since the error reaches no caller that the test
    // could ask.
    test_support::UncaughtErrors uncaught;
    const QString folder = home.projectFolder(kSupport, u"9"_qs);
    QDir().mkpath(folder);
    QFile marker(folder + QStringLiteral("/_TRASH_PROJECT"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    ASSERT_TRUE(processEventsUntil([&] { return !uncaught.texts().empty(); }));
    EXPECT_NE(uncaught.texts().front().find("No project database"), std::string::npos);
}

// The load looks for the lock before it exists, and the lock's event comes before the project is
// listed. Only a second look when the load ends can find it.
TEST_F(SilverstackRepositoryTest, ALockMadeWhileTheDatabaseLoadsIsNotLost)
{
    home.makeRoot();
    HandFedWatcher watcher;
    async::StreamController<bool> gate;
    SilverstackRepository::Options options;
    options.watcher = &watcher;
    options.load = [&gate](QString path) -> QCoro::Task<SilverstackProject> {
        auto loading = SilverstackProject::load(path);
        SilverstackProject project = co_await loading;
        auto opening = async::firstValue(gate.stream()); // the load has looked at the lock
        co_await opening;
        co_return project;
    };
    start(std::move(options));
    ASSERT_TRUE(untilCount(0));

    SilverstackDb db = home.createProject(kSupport, QStringLiteral("1"), withId("1"));
    watcher.created(db.path());
    // A listener on the gate means that the load is past its own look at the lock. A lock made
    // earlier could be seen by the load itself and would prove nothing.
    ASSERT_TRUE(processEventsUntil([&] { return gate.hasListener(); }));
    SilverstackHome::lock(db.path());
    watcher.created(db.path() + QStringLiteral(".pslock"), true); // finds no project yet
    gate.add(true);
    ASSERT_TRUE(untilCount(1));
    EXPECT_TRUE(lists.back().first().opened);
}

} // namespace
} // namespace kestrane::silverstack
