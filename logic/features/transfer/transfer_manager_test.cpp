/*
 * Drives the transfer manager with in-memory fakes and a hand-moved clock, and checks which sync,
 * upload and download workers it creates, stops and disposes, and in what order. A test typically
 * calls make(), reports a user through the auth fake and pushes cloud and Silverstack lists into
 * their streams; settle() then moves the clock past the debounce and drains the event loop.
 * Results are read back from the worker factory's events, the requests noted by the projects fake,
 * the recorded logs and the count of changed signals. Anything make() copies into the options,
 * such as identities, must be set before it.
 */
#include "features/transfer/transfer_manager.h"

#include "async/testing/case_name.h"
#include "async/testing/run_task.h"
#include "features/authentication/testing/session_fakes.h"
#include "features/projects/testing/project_samples.h"
#include "features/transfer/root_folder_check.h"
#include "features/transfer/testing/fake_project_workers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using authentication::AuthUserInfo;
using projects::Project;
using silverstack::SilverstackProject;
using silverstack::SilverstackProjects;
using test_support::ClaimRecordingProjects;
using test_support::MemoryLocalSettings;
using test_support::ProjectsGate;
using test_support::RecordingProjectWorkers;
using test_support::ScopedLogRecorder;

// Handed to the manager as the UUID of this system. A cloud project whose lock equals it counts as
// locked here, and any other non-empty lock as locked elsewhere.
const QString kUuid = QStringLiteral("UUID-HERE");
const QString kUser = QStringLiteral("uid-1");
// Handed to the manager as the demo user. A report of this uid has to stop the workers just as a
// sign-out does.
const QString kDemo = QStringLiteral("demo-uid");

// Without dbPath the path is derived from the id, so "S1" gives /ss/Project-S1/Project.psdb. Pass
// a path of your own when two projects share one id and must still be told apart.
SilverstackProject local(const QString &id, bool opened = true, const QString &dbPath = {})
{
    SilverstackProject p(
        dbPath.isEmpty() ? QStringLiteral("/ss/Project-%1/Project.psdb").arg(id) : dbPath);
    p.id = id;
    p.name = QStringLiteral("SS ") + id;
    p.production = QStringLiteral("Prod");
    p.opened = opened;
    return p;
}

// The tests fill this by position, as in { "p1", true, false, "S1", kUuid }, so reordering the
// fields or adding one in the middle silently changes the meaning of the bool values in the cases.
struct CloudSpec {
    QString id;
    bool admin = true;
    bool transfers = false;
    std::optional<QString> silverstackId = std::nullopt;
    std::optional<QString> lock = std::nullopt;
    bool archived = false;
};

company::Company companyWithId(const QString &id)
{
    company::Company c;
    c.id = id;
    return c;
}

// kUser goes into the last list for each project, and into the first one only for an admin, so the
// admin flag is what separates the two kinds of project for the signed-in user.
Project cloud(const CloudSpec &spec)
{
    Project p = test_support::sampleProject(spec.id, QStringLiteral("Name ") + spec.id,
        spec.admin ? QStringList { kUser } : QStringList {}, { kUser },
        spec.archived ? std::optional(utils::DateTime::utc(2024, 1, 1)) : std::nullopt);
    p.silverstackProjectId = spec.silverstackId;
    p.silverstackLockToUuid = spec.lock;
    // This is the project document's own permissions field. The rights a member holds are set
    // apart from it, with projects.setRights().
    if (spec.transfers)
        p.permissions.append(users::Permission::transfers);
    return p;
}

// "p1" for an unpaired entry, "p1+S1" for one paired with the Silverstack project of id S1 (and
// "p1+S1@path" when the path matters).
QStringList entries(const QList<SyncProject> &list, bool withPath = false)
{
    QStringList out;
    for (const SyncProject &e : list) {
        QString text = e.KestraneProject().id;
        if (const auto &paired = e.silverstackProject()) {
            text += QLatin1Char('+') + paired->id;
            // silverstackProject() does not expose the path itself, hence the cast to the concrete
            // type. An entry of another type keeps its id but gets no "@path".
            if (withPath)
                if (const auto *local = dynamic_cast<const SilverstackProject *>(paired.get()))
                    text += QLatin1Char('@') + local->dbPath();
        }
        out.append(text);
    }
    return out;
}

// The manager is built by make() and not in a SetUp(), so that a test can first set the
// identities, the company or a gate, or choose another platform.
class TransferManagerTest : public ::testing::Test
{
protected:
    void make(app::TargetPlatform platform = app::TargetPlatform::MacOS)
    {
        // The raw pointers to the workers and the settings are taken before both objects are moved
        // into the manager, as the tests go on reading and steering them through these pointers.
        auto workerFactory = std::make_unique<RecordingProjectWorkers>();
        workers = workerFactory.get();
        auto settings = std::make_unique<MemoryLocalSettings>();
        localSettings = settings.get();
        TransferManager::Options options;
        options.clock = &clock;
        options.systemUuid = kUuid;
        options.demoUserId = kDemo;
        options.platform = platform;
        // Like the repository, the stream hands a new listener the latest list.
        options.silverstackProjects = silverstackLists.stream().shareKeepLatest();
        options.identities = identities;
        // The locks fake writes to the same list as the projects fake, so projects.asked holds
        // claims and project requests together, in the order they were made.
        manager = std::make_unique<TransferManager>(auth, projects, nullptr, nullptr,
            std::move(settings), company, std::move(workerFactory),
            std::make_unique<test_support::RecordingLocks>(projects.asked), options);
        QObject::connect(manager.get(), &TransferManager::changed, [this] { ++notified; });
    }

    // Each call is a new report, even for the same uid; the manager answers a repeated one by
    // recreating its workers.
    void signIn(const QString &uid = kUser) { auth.report(AuthUserInfo { uid, uid + u"@x"_qs }); }
    // Both lists, then the debounce.
    void lists(const QList<Project> &cloudList, const SilverstackProjects &localList)
    {
        // The cloud list goes to kUser's stream whoever is signed in, so a manager that follows
        // nobody does not receive it.
        projects.lists(kUser).add(cloudList);
        silverstackLists.add(localList);
        settle();
    }
    // The debounce and whatever the event loop has to run.
    void settle()
    {
        // The clock moves first, because the work behind the debounce is only posted once its
        // timer has fired. Events handled in one round may post more for the next, hence twenty
        // rounds and not one.
        clock.advance(200ms);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    QStringList created() const
    {
        // Keeps the creations and drops the rest: "upload p1 ..." passes, while "stop upload p1"
        // and "dispose upload p1" begin with another word and are left out.
        QStringList out;
        for (const QString &e : workers->events())
            if (e.startsWith(u"sync "_qs) || e.startsWith(u"upload "_qs)
                || e.startsWith(u"download "_qs))
                out.append(e);
        return out;
    }

    // Declared first and so destroyed last, which lets it outlive the manager and the other fakes.
    ScopedLogRecorder logs;
    async::FakeClock clock;
    test_support::FakeAuthFacade auth;
    ClaimRecordingProjects projects;
    // Starts as a company without an id, which stands for "not known yet": the manager must ask
    // for no missing project until a test sets one with an id.
    change_notifiers::CurrentCompany company { company::Company {} };
    async::StreamController<SilverstackProjects> silverstackLists;
    // The identities to follow instead of the facade's (none: the facade's).
    std::optional<async::Stream<AuthUserInfo>> identities;
    // Not owned: these two point into objects handed to the manager, so they are valid only while
    // that manager lives and are set again by the next make().
    RecordingProjectWorkers *workers = nullptr;
    MemoryLocalSettings *localSettings = nullptr;
    // Declared after the fakes it refers to, so that it is destroyed before them.
    std::unique_ptr<TransferManager> manager;
    int notified = 0;
};

// --- the combiner -------------------------------------------------------------------------------

struct CombinerCase {
    const char *name;
    std::vector<CloudSpec> cloud;
    SilverstackProjects local;
    // In the notation of entries() with paths. The order counts, and so does an entry that appears
    // twice.
    QStringList expected;
    QStringList asked; // claims and project requests
};

// Calls projectCombiner() directly, without lists or debounce, so each case shows the outcome of
// one single pass.
class ProjectCombinerTable : public TransferManagerTest,
                             public ::testing::WithParamInterface<CombinerCase>
{
};

TEST_P(ProjectCombinerTable, PairsClaimsAndAsksForMissingProjects)
{
    const CombinerCase &c = GetParam();
    // Set before the combiner runs, since a missing project is only asked for when the company is
    // known.
    company.setValue(companyWithId(u"co-1"_qs));
    make();
    signIn();
    QList<Project> cloudList;
    for (const CloudSpec &spec : c.cloud)
        cloudList.append(cloud(spec));
    const QList<SyncProject> list = manager->projectCombiner(cloudList, c.local);
    // The returned list was fixed before these events run. That is why an unlocked project is
    // still unpaired in the result although its claim has gone out.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(entries(list, true), c.expected);
    EXPECT_EQ(projects.asked, c.asked);
}

// Has to match the path that local() derives for the id "S1".
const QString kS1Path = u"/ss/Project-S1/Project.psdb"_qs;

// The lock decides the pairing: kUuid pairs, another UUID does not, and none or an empty one leads
// to a claim, provided the Silverstack project is in the local list. An admin or a holder of
// transfers gets an entry, others none. With both rights and a lock held here, p1 yields
// "p1+S1@..." and then a plain "p1"; if it cannot be paired, the two fall together into one "p1".
// Open local projects that no cloud project names are asked for, closed ones are not, and an
// archived cloud project still counts as naming one.
INSTANTIATE_TEST_SUITE_P(TransferManager, ProjectCombinerTable,
    ::testing::Values(
        CombinerCase { "LockedHereIsPaired", { { u"p1"_qs, true, false, u"S1"_qs, kUuid } },
            { local(u"S1"_qs) }, { u"p1+S1@"_qs + kS1Path }, {} },
        CombinerCase { "LockedHereAndClosedIsPairedAllTheSame",
            { { u"p1"_qs, true, false, u"S1"_qs, kUuid } }, { local(u"S1"_qs, false) },
            { u"p1+S1@"_qs + kS1Path }, {} },
        CombinerCase { "LockedElsewhereIsNotPaired",
            { { u"p1"_qs, true, false, u"S1"_qs, u"OTHER"_qs } }, { local(u"S1"_qs) }, { u"p1"_qs },
            {} },
        CombinerCase { "UnlockedIsClaimedAndNotYetPaired",
            { { u"p1"_qs, true, false, u"S1"_qs, std::nullopt } }, { local(u"S1"_qs) },
            { u"p1"_qs }, { u"claim p1 "_qs + kUuid } },
        CombinerCase { "AnEmptyLockIsFree", { { u"p1"_qs, true, false, u"S1"_qs, u""_qs } },
            { local(u"S1"_qs) }, { u"p1"_qs }, { u"claim p1 "_qs + kUuid } },
        CombinerCase { "UnlockedWithoutItsSilverstackProjectIsNotClaimed",
            { { u"p1"_qs, true, false, u"S1"_qs, std::nullopt } }, { local(u"S2"_qs, false) },
            { u"p1"_qs }, {} },
        CombinerCase { "NoSilverstackIdIsNeitherClaimedNorPaired",
            { { u"p1"_qs, true, false, u""_qs, std::nullopt } }, {}, { u"p1"_qs }, {} },
        CombinerCase { "NotAnAdminWithoutTransfersIsLeftOut",
            { { u"p1"_qs, false, false, u"S1"_qs, kUuid } }, { local(u"S1"_qs) }, {}, {} },
        CombinerCase { "TransfersAloneGiveAnUnpairedEntry",
            { { u"p1"_qs, false, true, u"S1"_qs, kUuid } }, { local(u"S1"_qs) }, { u"p1"_qs }, {} },
        CombinerCase { "AnAdminWithTransfersLockedHereStandsTwice",
            { { u"p1"_qs, true, true, u"S1"_qs, kUuid } }, { local(u"S1"_qs) },
            { u"p1+S1@"_qs + kS1Path, u"p1"_qs }, {} },
        CombinerCase { "AnAdminWithTransfersUnpairedStandsOnce",
            { { u"p1"_qs, true, true, u"S1"_qs, u"OTHER"_qs } }, { local(u"S1"_qs) }, { u"p1"_qs },
            {} },
        CombinerCase { "OfTwoSilverstackProjectsWithOneIdTheFirstIsPaired",
            { { u"p1"_qs, true, false, u"S1"_qs, kUuid } },
            { local(u"S1"_qs, true, u"/a/first.psdb"_qs),
                local(u"S1"_qs, true, u"/b/second.psdb"_qs) },
            { u"p1+S1@/a/first.psdb"_qs }, {} },
        CombinerCase { "AnOpenSilverstackProjectThatNoCloudProjectNamesIsAskedFor",
            { { u"p1"_qs, true, false, u"S1"_qs, kUuid } },
            { local(u"S1"_qs), local(u"S2"_qs), local(u"S3"_qs, false) },
            { u"p1+S1@"_qs + kS1Path }, { u"create S2 co-1"_qs } },
        CombinerCase { "AnArchivedProjectNamesItsSilverstackProjectToo",
            { { u"p1"_qs, false, false, u"S2"_qs, std::nullopt, true } }, { local(u"S2"_qs) }, {},
            {} }),
    test_support::CaseName());

// The combiner remembers the ids it has asked for. Without that memory each new list that arrives
// before the created project shows up would send another request and could create duplicates.
TEST_F(TransferManagerTest, AMissingProjectIsAskedForOnceAndNotWhileTheCompanyIsUnknown)
{
    ProjectsGate answer;
    // Holds the answer back, so that the calls below meet a request that is still under way.
    projects.createGate = &answer;
    make();
    signIn();
    const QList<Project> none;
    const SilverstackProjects open { local(u"S9"_qs) };
    manager->projectCombiner(none, open);
    EXPECT_TRUE(projects.asked.isEmpty()); // no company yet
    company.setValue(companyWithId(u"co-1"_qs));
    manager->projectCombiner(none, open);
    manager->projectCombiner(none, open); // under way: not asked again
    answer.open();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    manager->projectCombiner(none, open); // answered; the list does not show it yet
    EXPECT_EQ(projects.asked, QStringList { u"create S9 co-1"_qs });
    // Once the list names it, it is forgotten: a project that disappears is asked for again.
    manager->projectCombiner({ cloud({ u"p9"_qs, true, false, u"S9"_qs, kUuid }) }, open);
    manager->projectCombiner(none, open);
    EXPECT_EQ(projects.asked, (QStringList { u"create S9 co-1"_qs, u"create S9 co-1"_qs }));
}

// S9 is only in the second Silverstack list, so a request for it after the company is set shows
// that the newest lists were paired again and not the first ones. No list is pushed at that point;
// the company change alone starts the run.
TEST_F(TransferManagerTest, TheCompanyBecomingKnownPairsTheNewestListsAgain)
{
    ProjectsGate answer;
    projects.createGate = &answer;
    make();
    signIn();
    const Project paired = cloud({ u"p1"_qs, true, false, u"S1"_qs, kUuid });
    lists({ paired }, { local(u"S1"_qs) });
    silverstackLists.add({ local(u"S1"_qs), local(u"S9"_qs) });
    settle();
    EXPECT_TRUE(projects.asked.isEmpty()); // no company yet
    company.setValue(companyWithId(u"co-1"_qs));
    settle();
    EXPECT_EQ(projects.asked, QStringList { u"create S9 co-1"_qs });
    // Another company while that request is under way asks for nothing more.
    company.setValue(companyWithId(u"co-2"_qs));
    settle();
    answer.open();
    settle();
    EXPECT_EQ(projects.asked, QStringList { u"create S9 co-1"_qs });
    // The runs of the same lists leave the workers as they were.
    EXPECT_EQ(created(),
        (QStringList { u"sync p1"_qs, u"upload p1 /tmp/KestraneUpload uid-1"_qs,
            u"download p1 /tmp/KestraneDownload uid-1"_qs }));
}

// --- following the user
// ---------------------------------------------------------------------------

TEST_F(TransferManagerTest, ASignedInUserGetsWorkersPerProjectAndASyncerForOpenPairedOnes)
{
    make();
    signIn();
    // p1 is paired and open, so it gets a syncer as well as both transfer workers. p2 has only the
    // transfers right and gets no syncer.
    lists({ cloud({ u"p1"_qs, true, false, u"S1"_qs, kUuid }), cloud({ u"p2"_qs, false, true }) },
        { local(u"S1"_qs) });
    // The text after the project id is the root folder followed by the user id, so a worker made
    // for the wrong folder or user fails here too.
    EXPECT_EQ(created(),
        (QStringList { u"sync p1"_qs, u"upload p1 /tmp/KestraneUpload uid-1"_qs,
            u"download p1 /tmp/KestraneDownload uid-1"_qs,
            u"upload p2 /tmp/KestraneUpload uid-1"_qs,
            u"download p2 /tmp/KestraneDownload uid-1"_qs }));
    const QStringList infos = logs->messages(u"TransferManager"_qs, logging::Level::Info);
    EXPECT_TRUE(infos.contains(u"Getting sync projects"_qs));
    EXPECT_TRUE(infos.contains(u"Silverstack sync: SS S1"_qs));
    EXPECT_TRUE(infos.contains(u"File upload: Name p1 (p1)"_qs));
    EXPECT_TRUE(infos.contains(u"File download: Name p2 (p2)"_qs));

    // Closed: the syncer goes, the transfers stay. Gone from the list: everything of it stops.
    workers->events().clear();
    lists({ cloud({ u"p1"_qs, true, false, u"S1"_qs, kUuid }) }, { local(u"S1"_qs, false) });
    // The syncer is disposed directly. A transfer worker passes through three steps: "stop" is the
    // request, "stopped" its completion, and only then does "dispose" follow.
    EXPECT_EQ(workers->events(),
        (QStringList { u"dispose sync p1"_qs, u"stop upload p2"_qs, u"stopped upload p2"_qs,
            u"dispose upload p2"_qs, u"stop download p2"_qs, u"stopped download p2"_qs,
            u"dispose download p2"_qs }));
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p1"_qs });
}

// Given the session's consented identities, the manager follows those alone: a user who signed up
// and has not given the consents yet gets no workers.
TEST_F(TransferManagerTest, GivenIdentitiesItFollowsThoseAndNotTheFacades)
{
    async::StreamController<AuthUserInfo> consented;
    // Must come before make(), which copies the identities into the options.
    identities = consented.stream();
    make();
    // Reported through the facade, which this manager does not follow, so the lists below must
    // lead to no worker and no run.
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    EXPECT_TRUE(created().isEmpty());
    EXPECT_FALSE(logs->messages(u"TransferManager"_qs, logging::Level::Info)
                     .contains(u"Getting sync projects"_qs));

    consented.add(AuthUserInfo { kUser, kUser + u"@x"_qs });
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p1"_qs });
}

// Such a project stands in the combined list twice, as "p1+S1" and as "p1". The unpaired entry
// must not cancel the syncer that the paired one calls for, and the two together must give one
// uploader, not two. The second push of the lists matters because it runs the comparison against
// workers that already exist.
TEST_F(TransferManagerTest, AnAdminsPairedProjectWithTheTransfersRightKeepsItsSyncer)
{
    make();
    signIn();
    lists({ cloud({ u"p1"_qs, true, true, u"S1"_qs, kUuid }) }, { local(u"S1"_qs) });
    lists({ cloud({ u"p1"_qs, true, true, u"S1"_qs, kUuid }) }, { local(u"S1"_qs, true) });
    EXPECT_EQ(manager->syncerProjectIds(), QStringList { u"p1"_qs });
    EXPECT_FALSE(workers->events().contains(u"dispose sync p1"_qs));
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p1"_qs });
}

TEST_F(TransferManagerTest, TransfersFollowTheMembersOwnRightsNotTheProjectsField)
{
    make();
    signIn();
    // p1: the member holds "transfers", the project document's own field says nothing. p2: the
    // project document's field holds "transfers", the member does not.
    projects.setRights(u"p1"_qs, { users::Permission::transfers });
    projects.setRights(u"p2"_qs, { users::Permission::user });
    lists({ cloud({ u"p1"_qs, false, false }), cloud({ u"p2"_qs, false, true }) }, {});
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p1"_qs });
    EXPECT_EQ(manager->downloaderProjectIds(), QStringList { u"p1"_qs });

    // The member's rights are followed live: p2 gets its workers once its member holds the
    // right, p1 loses them once its member no longer does; the list itself stays.
    projects.setRights(u"p2"_qs, { users::Permission::user, users::Permission::transfers });
    // No list is pushed here, so the new workers can only come from the change of rights.
    settle();
    EXPECT_EQ(manager->uploaderProjectIds(), (QStringList { u"p1"_qs, u"p2"_qs }));
    EXPECT_EQ(manager->downloaderProjectIds(), (QStringList { u"p1"_qs, u"p2"_qs }));
    projects.setRights(u"p1"_qs, {});
    settle();
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p2"_qs });
    EXPECT_EQ(manager->downloaderProjectIds(), QStringList { u"p2"_qs });

    // A member document that cannot be read counts as no rights; the other projects go on.
    projects.failRights(
        u"p1"_qs, std::make_exception_ptr(std::runtime_error("permissions is not a map")));
    settle();
    EXPECT_EQ(manager->uploaderProjectIds(), QStringList { u"p2"_qs });
    EXPECT_EQ(logs->messages(u"TransferManager"_qs, logging::Level::Warning).size(), 1);
}

// An error while a worker is being created ends that run, but the manager must go on following the
// lists. Otherwise one bad folder would block transfers until the next sign-in.
TEST_F(TransferManagerTest, AFailedRunIsLoggedAndTheNextListIsTakenUp)
{
    make();
    signIn();
    workers->shared->failingUploads = QStringList { u"p1"_qs };
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    EXPECT_TRUE(manager->uploaderProjectIds().isEmpty());
    const QStringList severe = logs->messages(u"TransferManager"_qs, logging::Level::Severe);
    ASSERT_EQ(severe.size(), 1);
    EXPECT_TRUE(severe.first().contains(u"the upload folder cannot be made"_qs))
        << severe.first().toStdString();

    workers->shared->failingUploads.clear();
    // The new list still holds p1, so this run also has to make up for the workers that the failed
    // one did not leave behind.
    projects.lists(kUser).add(
        { cloud({ u"p1"_qs, false, true }), cloud({ u"p2"_qs, false, true }) });
    settle();
    EXPECT_EQ(manager->uploaderProjectIds(), (QStringList { u"p1"_qs, u"p2"_qs }));
    EXPECT_EQ(manager->downloaderProjectIds(), (QStringList { u"p1"_qs, u"p2"_qs }));
}

// A run waits for the root folders, so new lists can arrive in the middle of it. Two runs side by
// side could both find a worker missing and create it twice; hence a list that arrives meanwhile
// is kept, and a newer one replaces it.
TEST_F(TransferManagerTest, OneRunAtATimeAndTheNewestListWins)
{
    make();
    signIn();
    ProjectsGate roots;
    // Blocks the reading of the root folders, which keeps the first run unfinished while the lists
    // change.
    localSettings->readGate = &roots;
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    ASSERT_EQ(localSettings->reads, 1); // the first run waits for the roots
    // Two quick list changes while it waits: only the newest is taken up afterwards.
    projects.lists(kUser).add(
        { cloud({ u"p1"_qs, false, true }), cloud({ u"p2"_qs, false, true }) });
    settle();
    projects.lists(kUser).add(
        { cloud({ u"p1"_qs, false, true }), cloud({ u"p3"_qs, false, true }) });
    settle();
    EXPECT_EQ(localSettings->reads, 1); // no second run beside the first
    roots.open();
    settle();
    // The waiting run finishes with its own list and creates p1; the next one takes the newest
    // list and adds p3. p2 was only in the list that was replaced, so it never gets a worker, and
    // p1 is not created again.
    EXPECT_EQ(created(),
        (QStringList { u"upload p1 /tmp/KestraneUpload uid-1"_qs,
            u"download p1 /tmp/KestraneDownload uid-1"_qs,
            u"upload p3 /tmp/KestraneUpload uid-1"_qs,
            u"download p3 /tmp/KestraneDownload uid-1"_qs }));
    EXPECT_EQ(manager->uploaderProjectIds(), (QStringList { u"p1"_qs, u"p3"_qs }));
    EXPECT_EQ(manager->downloaderProjectIds(), (QStringList { u"p1"_qs, u"p3"_qs }));
    // Three lists came in but only two were run, as the middle one was skipped.
    EXPECT_EQ(logs->messages(u"TransferManager"_qs, logging::Level::Info)
                  .count(u"SyncProjects updated.."_qs),
        2);
}

// New workers may start only when the old ones have fully stopped, or two uploaders would work on
// the same project at once. The gate holds the stops open so that this gap can be observed.
TEST_F(TransferManagerTest, ASecondReportOfTheUserRecreatesEveryWorkerAfterTheOldOnesStopped)
{
    make();
    signIn();
    lists({ cloud({ u"p1"_qs, true, false, u"S1"_qs, kUuid }) }, { local(u"S1"_qs) });
    ProjectsGate stops;
    workers->shared->stopGate = &stops;
    workers->events().clear();
    signIn(); // the same user again
    settle();
    // Both stops are requested without waiting for one another. Where nothing holds them back,
    // "stopped upload" comes before "stop download", as in the sign-out test.
    EXPECT_EQ(workers->events(),
        (QStringList { u"dispose sync p1"_qs, u"stop upload p1"_qs, u"stop download p1"_qs }));
    // One uploader and one downloader; the syncer is disposed at once and is not counted.
    EXPECT_EQ(manager->stopsInFlight(), 2);
    EXPECT_TRUE(manager->uploaderProjectIds().isEmpty()); // none while the old ones stop
    stops.open();
    settle();
    // Skips the three events checked above. The creations must come after the last dispose.
    EXPECT_EQ(workers->events().mid(3),
        (QStringList { u"stopped upload p1"_qs, u"dispose upload p1"_qs, u"stopped download p1"_qs,
            u"dispose download p1"_qs, u"sync p1"_qs, u"upload p1 /tmp/KestraneUpload uid-1"_qs,
            u"download p1 /tmp/KestraneDownload uid-1"_qs }));
    workers->shared->stopGate = nullptr; // the gate ends with the test, the manager after it
}

TEST_F(TransferManagerTest, SignOutAndTheDemoAccountStopEveryWorker)
{
    // An empty uid is the report of a signed-out user. Both cases must end in the same events.
    for (const QString &uid : { QString(), kDemo }) {
        SCOPED_TRACE(uid.toStdString());
        make();
        signIn();
        lists({ cloud({ u"p1"_qs, true, false, u"S1"_qs, kUuid }) }, { local(u"S1"_qs) });
        ASSERT_EQ(manager->uploaderProjectIds(), QStringList { u"p1"_qs });
        workers->events().clear();
        auth.report(AuthUserInfo { uid, {} });
        settle();
        EXPECT_EQ(workers->events(),
            (QStringList { u"dispose sync p1"_qs, u"stop upload p1"_qs, u"stopped upload p1"_qs,
                u"dispose upload p1"_qs, u"stop download p1"_qs, u"stopped download p1"_qs,
                u"dispose download p1"_qs }));
        EXPECT_FALSE(projects.listened(kUser)); // the lists are no longer followed
        // Lists that still come change nothing.
        silverstackLists.add({ local(u"S1"_qs) });
        settle();
        EXPECT_TRUE(manager->uploaderProjectIds().isEmpty());
        // make() builds the new manager before the assignment destroys the old one. Without the
        // reset, two managers would for a moment listen to the same auth fake and streams.
        manager.reset();
    }
}

// --- the root folders
// -----------------------------------------------------------------------------

TEST_F(TransferManagerTest, ARootFolderChangeRestartsWithTheNewFolderThenNotifies)
{
    make();
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    // Starts at -1 so that a signal that never comes is not mistaken for one with no stops in
    // flight.
    int notifiedWith = -1;
    QObject::connect(
        manager.get(), &TransferManager::changed, [&] { notifiedWith = manager->stopsInFlight(); });
    workers->events().clear();
    EXPECT_FALSE(test_support::runTask(manager->setUploadRootFolder(u"/data/up"_qs)).error);
    EXPECT_EQ(localSettings->upload, u"/data/up"_qs);
    EXPECT_EQ(notifiedWith, 0); // after the old workers were stopped
    // The setter finishes once the old workers are stopped; the new ones may follow later, hence
    // the wait before looking for them.
    settle();
    EXPECT_TRUE(created().contains(u"upload p1 /data/up uid-1"_qs))
        << created().join(u", "_qs).toStdString();
    EXPECT_FALSE(test_support::runTask(manager->setDownloadRootFolder(u"/data/down"_qs)).error);
    settle();
    EXPECT_TRUE(created().contains(u"download p1 /data/down uid-1"_qs));
}

// The new folder is stored and announced although nobody is signed in, but the restart that
// normally goes with it must not bring back the former user's workers or listeners.
TEST_F(TransferManagerTest, ARootFolderChangeAfterSignOutWaitsForTheNextUser)
{
    make();
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    auth.report(AuthUserInfo {});
    settle();
    workers->events().clear();
    const int before = notified;
    EXPECT_FALSE(test_support::runTask(manager->setUploadRootFolder(u"/data/up"_qs)).error);
    settle();
    EXPECT_EQ(localSettings->upload, u"/data/up"_qs);
    EXPECT_EQ(notified, before + 1);
    EXPECT_TRUE(workers->events().isEmpty()); // no restart with the former user
    EXPECT_FALSE(projects.listened(kUser));
}

TEST_F(TransferManagerTest, NestedOrEqualRootsAreRefused)
{
    // Real folders are needed because the check has to see through a symbolic link: "link" leads
    // to "down" and must be refused like "down" itself.
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir(base).mkpath(u"down/inner"_qs);
    QFile::link(base + u"/down"_qs, base + u"/link"_qs);
    make();
    signIn();
    // Written straight into the settings, which bypasses the check of the setter.
    localSettings->download = base + u"/down"_qs;
    struct Case {
        QString upload;
        bool refused;
    };
    // Refused are the download root itself, also with a trailing slash or through the link,
    // folders below it even if they do not exist yet, its parents up to "/", and an empty path.
    // "downloads" only shares its first letters with "down" and is a sibling, so the comparison
    // must go by whole path parts and not by text prefix.
    const std::vector<Case> cases { { base + u"/down"_qs, true }, { base + u"/down/"_qs, true },
        { base + u"/down/inner"_qs, true }, { base + u"/down/new/deeper"_qs, true }, { base, true },
        { u"/"_qs, true }, { base + u"/link"_qs, true }, { u""_qs, true },
        { base + u"/downloads"_qs, false }, { base + u"/up"_qs, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upload.toStdString());
        // Reset for each case, so that a refused folder can be seen to leave the stored value
        // untouched.
        localSettings->upload = u"/before"_qs;
        const auto error = test_support::runTask(manager->setUploadRootFolder(c.upload))
                               .errorAs<RootFolderError>();
        EXPECT_EQ(error.has_value(), c.refused);
        EXPECT_EQ(localSettings->upload, c.refused ? u"/before"_qs : c.upload);
    }
    // The same holds for the download root against the upload root.
    localSettings->upload = base + u"/down/inner"_qs;
    const auto error = test_support::runTask(manager->setDownloadRootFolder(base + u"/down"_qs))
                           .errorAs<RootFolderError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->message().startsWith(
        u"The upload folder and the download folder must not lie inside one another: "_qs))
        << error->message().toStdString();
}

// --- the speed figures
// ----------------------------------------------------------------------------

TEST_F(TransferManagerTest, TheSpeedTimerNotifiesAtTheFirstTickAndWhenTheTextChanges)
{
    make();
    EXPECT_EQ(manager->totalSpeed(), u""_qs);
    // The timer ticks every two seconds, so one millisecond short of that nothing may have been
    // signalled.
    clock.advance(1999ms);
    EXPECT_EQ(notified, 0);
    clock.advance(1ms);
    EXPECT_EQ(notified, 1); // the first tick, with ""
    // The second tick finds the same empty text as the first and stays silent.
    clock.advance(2s);
    EXPECT_EQ(notified, 1);
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }), cloud({ u"p2"_qs, false, true }) }, {});
    // With workers present but idle the text is "0 B/s"; it is empty only while there are none.
    EXPECT_EQ(manager->totalSpeed(), u"0 B/s"_qs);
    EXPECT_EQ(manager->timeRemaining(), 0ms);
    // The figures are sums over the uploaders: 1000 + 500 bytes per second give "1.50 kB/s", with
    // 1000 bytes to the kilobyte, and 90 s + 30 s give 120 s, not the longer of the two.
    workers->shared->speeds = { { u"p1"_qs, 1000 }, { u"p2"_qs, 500 } };
    workers->shared->remaining = { { u"p1"_qs, 90s }, { u"p2"_qs, 30s } };
    EXPECT_EQ(manager->totalSpeed(), u"1.50 kB/s"_qs);
    EXPECT_EQ(manager->timeRemaining(), 120s);
    // The queues of the uploaders in their order, sorted by folder.
    const auto job = [](const char *path) {
        jobs::JobInfo j;
        j.path = QString::fromUtf8(path);
        return j;
    };
    workers->shared->queues = { { u"p1"_qs, { job("/up/p1/_proxy/a.mov"), job("/up/p1/_log/b") } },
        { u"p2"_qs, { job("/up/p2/_proxy/c.mov") } } };
    // The folder name in the path decides the group: the two _proxy files, p1's before p2's, go to
    // proxy and the _log file to log.
    const UploadQueueInfo queue = manager->uploadQueue();
    ASSERT_EQ(queue.proxy.size(), 2);
    EXPECT_EQ(queue.proxy.at(0).path, u"/up/p1/_proxy/a.mov"_qs);
    EXPECT_EQ(queue.proxy.at(1).path, u"/up/p2/_proxy/c.mov"_qs);
    EXPECT_EQ(queue.log.size(), 1);
    // Counted from here, so that signals from the sign-in and the lists do not matter.
    const int before = notified;
    // The clock stood at 4.2 s, after 4 s of ticks and the 200 ms debounce, so this step crosses
    // the tick at 6 s, where the text differs from the empty one seen before.
    clock.advance(2s);
    EXPECT_EQ(notified, before + 1);
    clock.advance(2s);
    EXPECT_EQ(notified, before + 1); // the same text
}

// On Linux the manager must not even listen to the lists, and its getters return empty values
// instead of failing.
TEST_F(TransferManagerTest, OnAnotherPlatformItStaysInert)
{
    make(app::TargetPlatform::Linux);
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    // Long enough for five ticks, so a speed timer running here would have signalled.
    clock.advance(10s);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(manager->totalSpeed(), u""_qs);
    EXPECT_EQ(manager->timeRemaining(), 0ms);
    EXPECT_EQ(manager->uploadQueue(), UploadQueueInfo {});
    EXPECT_TRUE(workers->events().isEmpty());
    EXPECT_FALSE(projects.listened(kUser));
}

// After dispose() the sign-in, the lists and the timer must all be without effect, although the
// manager object still exists and its streams still deliver.
TEST_F(TransferManagerTest, DisposeStopsEverythingAndLaterIdentitiesAreIgnored)
{
    make();
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    manager->dispose();
    // Stopping an uploader takes turns of the event loop, so the end of the stops is checked only
    // after they have run.
    settle();
    EXPECT_EQ(manager->stopsInFlight(), 0);
    EXPECT_TRUE(workers->events().contains(u"dispose upload p1"_qs));
    workers->events().clear();
    const int before = notified;
    signIn();
    lists({ cloud({ u"p1"_qs, false, true }) }, {});
    // Covers two ticks of the speed timer, which must have ended with dispose().
    clock.advance(4s);
    EXPECT_TRUE(workers->events().isEmpty());
    EXPECT_EQ(notified, before);
}

} // namespace
} // namespace kestrane::transfer
