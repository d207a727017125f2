// The transfer manager with the program's workers against the local stack, on a Silverstack
// project generated in a temporary home. The data manager signs in on machine A: the open
// Silverstack project that no cloud project names gets one, locked to A, and its clips are synced;
// what goes into the project's upload folder goes up into "_done", and a second machine of the
// same user (B, switched on for the project) fetches the proxies byte for byte. Signing out stops
// every worker of A: a later file stays where it is. Two quick changes of B's project list (the
// project taken away and given back) leave one uploader and one downloader for it.

#include "features/authentication/auth_facade.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/testing/cloud_projects.h"
#include "features/transfer/testing/fake_clock_drive.h"
#include "features/transfer/running_project_workers.h"
#include "features/transfer/silverstack_lock_repository.h"
#include "features/transfer/testing/fake_project_workers.h"
#include "features/transfer/transfer_manager.h"
#include "features/transfer/testing/transfer_files.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfers_repository.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::LocalStack;

const QString kPassword = QStringLiteral("secret-1");

// The stack's Firestore emulator, named (never the production host).
firebase::FirestoreOptions emulator()
{
    return test_support::emulatorOptions(LocalStack::get().projectId(),
        LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")));
}

// No push service: the sign-in of an account without a second factor needs none.
class NoPushMessaging : public authentication::IMessagingClient
{
public:
    QCoro::Task<authentication::AuthorizationStatus> requestPermission() override
    {
        co_return authentication::AuthorizationStatus::Denied;
    }
    QCoro::Task<std::optional<QString>> getToken() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> getAPNSToken() override { co_return std::nullopt; }
    async::Stream<QString> onTokenRefresh() override { return async::Stream<QString>::never(); }
    async::Stream<authentication::RemoteMessage> onMessage() override
    {
        return async::Stream<authentication::RemoteMessage>::never();
    }
};

// One machine of the data manager: its own session and sign-in, its document store, the
// repositories and the transfer manager with the program's workers over them, its Silverstack
// home and its two root folders.
struct Machine {
    Machine(const QString &machineId, const QString &silverstackHome,
        const company::Company &company, async::Clock &clock)
        : id(machineId)
        , currentCompany(company)
    {
        db.emplace(emulator(), cloud.auth->tokenProvider());
        storage = test_support::sessionStorage(cloud);
        functions = std::make_shared<repositories::FirebaseMobileCloudFunctionRepository>(
            *cloud.functions);
        projects.emplace(*db, functions, machineId);
        jobs.emplace(*db, functions);
        TransfersRepository::Dependencies d;
        d.db = *db;
        d.functions = cloud.functions.get();
        d.storage = storage.get();
        transfers.emplace(std::move(d));

        authentication::FirebaseAuthFacade::Dependencies a;
        a.auth = cloud.auth.get();
        authentication::GcloudApiOptions g = authentication::GcloudApiOptions::fromSettings();
        g.apiKey = QStringLiteral("test");
        a.gcloud = g;
        a.messaging = &messaging;
        a.callFunction = authentication::callFunctionsOf(*cloud.functions);
        a.clock = &clock;
        a.platform = app::TargetPlatform::MacOS;
        facade = std::make_unique<authentication::FirebaseAuthFacade>(std::move(a));

        RunningProjectWorkers::Options w;
        w.db = &*db;
        w.storage = storage.get();
        w.machineId = machineId;
        auto settings = std::make_unique<test_support::MemoryLocalSettings>();
        settings->upload = uploads.path();
        settings->download = downloads.path();
        silverstack::SilverstackRepository::Options found;
        found.home = silverstackHome;
        found.clock = &clock;
        TransferManager::Options m;
        m.clock = &clock;
        m.systemUuid = machineId;
        m.demoUserId = QStringLiteral("demo-user");
        manager = std::make_unique<TransferManager>(*facade, *projects,
            std::make_unique<silverstack::SilverstackRepository>(found), nullptr,
            std::move(settings), currentCompany,
            std::make_unique<RunningProjectWorkers>(*facade, *jobs, *transfers,
                http::HttpClient(), std::move(w)),
            std::make_unique<SilverstackLockRepository>(*db), m);
    }
    ~Machine()
    {
        manager->dispose();
        manager.reset();
    }

    QString id;
    test_support::CloudSession cloud;
    NoPushMessaging messaging;
    change_notifiers::CurrentCompany currentCompany;
    std::optional<firebase::Firestore> db;
    std::unique_ptr<firebase::FirebaseStorage> storage;
    std::shared_ptr<repositories::FirebaseMobileCloudFunctionRepository> functions;
    std::optional<repositories::ProjectsRepository> projects;
    std::optional<jobs::JobsRepository> jobs;
    std::optional<TransfersRepository> transfers;
    std::unique_ptr<authentication::FirebaseAuthFacade> facade;
    QTemporaryDir uploads;
    QTemporaryDir downloads;
    std::unique_ptr<TransferManager> manager;
};

using test_support::randomBytes;
using test_support::readFile;
using test_support::writeFile;

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class RunningWorkersItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(emptyHome.isValid());
        admin.emplace(emulator(), firebase::fixedToken(QStringLiteral("owner")));
    }
    void TearDown() override
    {
        b.reset();
        a.reset();
    }

    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }
    void wait(QCoro::Task<void> task) { test_support::wait(std::move(task)); }

    bool drive(const std::function<bool()> &done)
    {
        return test_support::driveFakeClock(clock, done);
    }

    QVariantMap read(const QString &path)
    {
        return wait(admin->document(path).get()).data();
    }
    QStringList projectsNaming(const QString &silverstackId)
    {
        return test_support::projectsNaming(*admin, silverstackId);
    }
    int documentsIn(const QString &collection)
    {
        return int(wait(admin->collection(collection).get()).documents.size());
    }

    QTemporaryDir home;
    QTemporaryDir emptyHome;
    async::FakeClock clock;
    // The workers' own timers (the uploader's settling and listing, the downloader's folder
    // listing, the syncer's polls) run on the test's clock too.
    async::ScopedDefaultClock defaultClock { clock };
    std::optional<firebase::Firestore> admin;
    std::optional<Machine> a;
    std::optional<Machine> b;
};

TEST_F(RunningWorkersItest, ADataManagersProjectIsCreatedSyncedUploadedAndFetchedOnASecondMachine)
{
    // The data manager's account and company; one open Silverstack project of five clips.
    QString email;
    const QString uid = test_support::CloudSession().signUp(QStringLiteral("dm"), &email);
    company::Company company;
    company.id = QStringLiteral("company-") + uid;
    wait(admin->document(QStringLiteral("companies/") + company.id)
             .set({ { QStringLiteral("name"), QStringLiteral("Studio") },
                 { QStringLiteral("admins"), QStringList { uid } },
                 { QStringLiteral("staff"), QStringList() } }));
    const QString silverstackId = QStringLiteral("SS-") + uid;
    test_support::SilverstackHome silverstackHome(home.path());
    test_support::GeneratorOptions generated;
    generated.publicUid = silverstackId;
    generated.projectName = QStringLiteral("Feature ") + uid.left(6);
    test_support::SilverstackDb db
        = silverstackHome.createProject(QStringLiteral("Silverstack8"), silverstackId, generated);
    db.addClips(5);
    test_support::SilverstackHome::lock(db.path());
    test_support::SilverstackHome(emptyHome.path()).makeRoot();

    const QString machineA = QStringLiteral("MAC-A-") + uid;
    const QString machineB = QStringLiteral("MAC-B-") + uid;
    a.emplace(machineA, home.path(), company, clock);
    b.emplace(machineB, emptyHome.path(), company, clock);

    // Sign-in on A: the project is made, locked to A, and synced.
    wait(a->facade->signInWithEmailAndPassword(email, kPassword));
    QString projectId;
    ASSERT_TRUE(drive([&] {
        const QStringList made = projectsNaming(silverstackId);
        projectId = made.value(0);
        return made.size() == 1;
    }));
    EXPECT_EQ(read(QStringLiteral("projects/") + projectId)
                  .value(QStringLiteral("silverstackLockToUuid"))
                  .toString(),
        machineA);
    ASSERT_TRUE(drive([&] { return a->manager->syncerProjectIds() == QStringList { projectId }; }))
        << a->manager->syncerProjectIds().join(u',').toStdString();
    ASSERT_TRUE(drive([&] {
        return documentsIn(QStringLiteral("projects/") + projectId + QStringLiteral("/clips")) == 5;
    }));
    EXPECT_EQ(a->manager->uploaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(a->manager->downloaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(projectsNaming(silverstackId).size(), 1) << "one project for one Silverstack project";

    // B: the same user on a second machine, switched on for the project by an administrator.
    wait(admin->document(QStringLiteral("projects/%1/transfers/%2@%3").arg(projectId, uid, machineB))
             .set({ { QStringLiteral("userId"), uid }, { QStringLiteral("userName"), QStringLiteral("Dana") },
                 { QStringLiteral("machineId"), machineB },
                 { QStringLiteral("machineName"), QStringLiteral("Edit Bay") },
                 { QStringLiteral("enabled"), true } }));
    wait(b->facade->signInWithEmailAndPassword(email, kPassword));
    ASSERT_TRUE(drive([&] { return b->manager->downloaderProjectIds() == QStringList { projectId }; }));
    EXPECT_TRUE(b->manager->syncerProjectIds().isEmpty()) << "the project is locked to A";

    // Files put into A's upload folder go up; B fetches the proxy.
    const QString folder = claimProjectFolder(a->uploads.path(), generated.projectName, projectId);
    const QByteArray proxy = randomBytes(150 * 1024);
    writeFile(folder + QStringLiteral("/_proxy/Day 1/A001C001.mov"), proxy);
    writeFile(folder + QStringLiteral("/Day 1/report.csv"), "clip,take\nA001C001,1\n");
    ASSERT_TRUE(drive([&] {
        return QFile::exists(folder + QStringLiteral("/_done/_proxy/Day 1/A001C001.mov"))
            && QFile::exists(folder + QStringLiteral("/_done/Day 1/report.csv"));
    })) << "the uploads did not reach \"_done\"";
    const QString downloadFolder
        = claimProjectFolder(b->downloads.path(), generated.projectName, projectId);
    const QString fetched = downloadFolder + QStringLiteral("/Day 1/A001C001.mov");
    ASSERT_TRUE(drive([&] { return readFile(fetched) == proxy; }));

    // Signing out on A stops its syncer, uploader and downloader: a later file stays put.
    wait(a->facade->signOut());
    ASSERT_TRUE(drive([&] {
        return a->manager->syncerProjectIds().isEmpty() && a->manager->uploaderProjectIds().isEmpty()
            && a->manager->downloaderProjectIds().isEmpty() && a->manager->stopsInFlight() == 0;
    }));
    writeFile(folder + QStringLiteral("/_proxy/Day 1/A001C002.mov"), randomBytes(1000));
    const int listed = documentsIn(QStringLiteral("projects/%1/transfers/all/files").arg(projectId));
    for (int i = 0; i < 100; ++i) {
        test_support::processEventsUntil([] { return false; }, 20ms);
        clock.advance(1s);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/_proxy/Day 1/A001C002.mov")));
    EXPECT_EQ(documentsIn(QStringLiteral("projects/%1/transfers/all/files").arg(projectId)), listed);

    // Two quick changes of B's list: the project is taken away and, as soon as B's workers of it
    // are on their way out, given back. B ends with one uploader and one downloader for it, and
    // nothing of the stop is left running.
    const QString projectPath = QStringLiteral("projects/") + projectId;
    wait(admin->document(projectPath).update({ { QStringLiteral("users"), QStringList() } }));
    ASSERT_TRUE(drive([&] { return b->manager->uploaderProjectIds().isEmpty(); }));
    wait(admin->document(projectPath).update({ { QStringLiteral("users"), QStringList { uid } } }));
    ASSERT_TRUE(drive([&] {
        return b->manager->uploaderProjectIds() == QStringList { projectId }
            && b->manager->downloaderProjectIds() == QStringList { projectId }
            && b->manager->stopsInFlight() == 0;
    })) << b->manager->uploaderProjectIds().join(u',').toStdString() << " / "
        << b->manager->downloaderProjectIds().join(u',').toStdString();
    for (int i = 0; i < 20; ++i) {
        test_support::processEventsUntil([] { return false; }, 20ms);
        clock.advance(500ms);
    }
    EXPECT_EQ(b->manager->uploaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(b->manager->downloaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(readFile(fetched), proxy) << "the new downloader keeps the fetched file";
    EXPECT_TRUE(QDir(downloadFolder + QStringLiteral("/.tmp")).isEmpty());
}

} // namespace
} // namespace kestrane::transfer
