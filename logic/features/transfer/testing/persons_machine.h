#pragma once
// For the transfer tests against the local stack: one machine of a person, as the program runs
// it. Its own session and sign-in, its document store and object storage, the repositories, and
// the transfer manager with the program's workers over them, its Silverstack home and its two
// root folders (upload and download).
//
//   test_support::PersonsMachine a(u"MAC-A"_qs, silverstackHome, company, clock);
//   wait(a.facade->signInWithEmailAndPassword(email, u"secret-1"_qs));
//
// TwoMachinesTest is the base of the tests with two such machines, "a" and "b", on one fake
// clock.

#include "features/authentication/auth_facade.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/silverstack_repository.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/running_project_workers.h"
#include "features/transfer/silverstack_lock_repository.h"
#include "features/transfer/testing/fake_clock_drive.h"
#include "features/transfer/testing/fake_project_workers.h"
#include "features/transfer/transfer_manager.h"
#include "features/transfer/transfers_repository.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::test_support
{

// The stack's Firestore emulator, named (never the production host).
inline firebase::FirestoreOptions stackEmulator()
{
    return emulatorOptions(LocalStack::get().projectId(),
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

struct PersonsMachine {
    PersonsMachine(const QString &machineId, const QString &silverstackHome,
        const company::Company &company, async::Clock &clock)
        : id(machineId)
        , currentCompany(company)
    {
        db.emplace(stackEmulator(), cloud.auth->tokenProvider());
        storage = sessionStorage(cloud);
        functions = std::make_shared<repositories::FirebaseMobileCloudFunctionRepository>(
            *cloud.functions);
        projects.emplace(*db, functions, machineId);
        jobs.emplace(*db, functions);
        transfer::TransfersRepository::Dependencies d;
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

        transfer::RunningProjectWorkers::Options w;
        w.db = &*db;
        w.storage = storage.get();
        w.machineId = machineId;
        auto settings = std::make_unique<MemoryLocalSettings>();
        settings->upload = uploads.path();
        settings->download = downloads.path();
        silverstack::SilverstackRepository::Options found;
        found.home = silverstackHome;
        found.clock = &clock;
        transfer::TransferManager::Options m;
        m.clock = &clock;
        m.systemUuid = machineId;
        m.demoUserId = QStringLiteral("demo-user");
        manager = std::make_unique<transfer::TransferManager>(*facade, *projects,
            std::make_unique<silverstack::SilverstackRepository>(found), nullptr,
            std::move(settings), currentCompany,
            std::make_unique<transfer::RunningProjectWorkers>(
                *facade, *jobs, *transfers, http::HttpClient(), std::move(w)),
            std::make_unique<transfer::SilverstackLockRepository>(*db), m);
    }
    ~PersonsMachine()
    {
        manager->dispose();
        manager.reset();
    }

    QString id;
    CloudSession cloud;
    NoPushMessaging messaging;
    change_notifiers::CurrentCompany currentCompany;
    std::optional<firebase::Firestore> db;
    std::unique_ptr<firebase::FirebaseStorage> storage;
    std::shared_ptr<repositories::FirebaseMobileCloudFunctionRepository> functions;
    std::optional<repositories::ProjectsRepository> projects;
    std::optional<jobs::JobsRepository> jobs;
    std::optional<transfer::TransfersRepository> transfers;
    std::unique_ptr<authentication::FirebaseAuthFacade> facade;
    QTemporaryDir uploads;
    QTemporaryDir downloads;
    std::unique_ptr<transfer::TransferManager> manager;
};

// Two machines (made by the test), two Silverstack homes for them, the fake clock of their workers
// and a document client with the owner's credential.
class TwoMachinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(emptyHome.isValid());
        admin.emplace(stackEmulator(), firebase::fixedToken(QStringLiteral("owner")));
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
    // Moves the fake clock on while the machines talk to the stack, until done holds.
    bool drive(const std::function<bool()> &done) { return driveFakeClock(clock, done); }
    QVariantMap read(const QString &path) { return wait(admin->document(path).get()).data(); }
    // A Silverstack project of that id, name and number of clips in `home`, open.
    SilverstackDb openSilverstackProject(const QString &id, const QString &name, int clips)
    {
        GeneratorOptions generated;
        generated.publicUid = id;
        generated.projectName = name;
        SilverstackDb db = SilverstackHome(home.path())
                               .createProject(QStringLiteral("Silverstack8"), id, generated);
        db.addClips(clips);
        SilverstackHome::lock(db.path());
        return db;
    }

    QTemporaryDir home;
    QTemporaryDir emptyHome;
    async::FakeClock clock;
    // The workers' own timers (the uploader's settling and listing, the downloader's folder
    // listing, the syncer's polls) run on the test's clock too.
    async::ScopedDefaultClock defaultClock { clock };
    std::optional<firebase::Firestore> admin;
    std::optional<PersonsMachine> a;
    std::optional<PersonsMachine> b;
};

} // namespace kestrane::test_support
