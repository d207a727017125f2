// The transfer manager against the local stack: a signed-in user's projects paired with
// Silverstack projects generated in a temporary home, the claim of a free lock (and the refusal
// of one that another machine holds) and the one project that a missing Silverstack project gets,
// also when the current company becomes known only after the sign-in; a member's own rights
// decide whether a project they do not administer transfers.

#include "features/authentication/testing/session_fakes.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/testing/cloud_projects.h"
#include "features/transfer/testing/fake_project_workers.h"
#include "features/transfer/transfer_manager.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::LocalStack;

class TransferManagerItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        uid = cloud->signUp(QStringLiteral("transfers"));
        functions = std::make_shared<repositories::FirebaseMobileCloudFunctionRepository>(
            *cloud->functions);
        const firebase::FirestoreOptions options
            = test_support::emulatorOptions(LocalStack::get().projectId());
        admin.emplace(options, firebase::fixedToken(QStringLiteral("owner")));
        user.emplace(options, cloud->auth->tokenProvider());
        machine = QStringLiteral("MACHINE-") + uid;
        projects.emplace(*user, functions, machine);
        companyId = QStringLiteral("company-") + uid;
        wait(admin->document(QStringLiteral("companies/") + companyId)
                 .set({ { QStringLiteral("name"), QStringLiteral("Studio") },
                     { QStringLiteral("admins"), QStringList { uid } },
                     { QStringLiteral("staff"), QStringList() } }));
    }
    void TearDown() override { manager.reset(); }

    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }
    void wait(QCoro::Task<void> task) { test_support::wait(std::move(task)); }

    // A project the user administers (listed and with the permission), linked to `silverstackId`
    // and locked as given.
    QString addProject(const QString &name, const QString &silverstackId,
        const std::optional<QString> &lock = std::nullopt)
    {
        const QString id = name + QLatin1Char('-') + uid;
        QVariantMap data { { QStringLiteral("name"), name },
            { QStringLiteral("client"), QStringLiteral("C") },
            { QStringLiteral("createdOn"), QStringLiteral("2024-01-10T10:00:00.000Z") },
            { QStringLiteral("users"), QStringList { uid } },
            { QStringLiteral("admins"), QStringList { uid } },
            { QStringLiteral("silverstackProjectId"), silverstackId },
            { QStringLiteral("company"), QVariantMap { { QStringLiteral("id"), companyId } } } };
        if (lock)
            data.insert(QStringLiteral("silverstackLockToUuid"), *lock);
        wait(admin->document(QStringLiteral("projects/") + id).set(data));
        wait(admin->document(QStringLiteral("projects/%1/users/%2").arg(id, uid))
                 .set({ { QStringLiteral("permissions"),
                     QVariantMap { { QStringLiteral("admin"), true } } } }));
        return id;
    }
    // A project the user is a member of, not an administrator, with these rights of their own;
    // the project document carries no rights.
    QString addMembership(const QString &name, const QVariantMap &rights)
    {
        const QString id = name + QLatin1Char('-') + uid;
        wait(admin->document(QStringLiteral("projects/") + id)
                 .set({ { QStringLiteral("name"), name },
                     { QStringLiteral("client"), QStringLiteral("C") },
                     { QStringLiteral("createdOn"), QStringLiteral("2024-01-10T10:00:00.000Z") },
                     { QStringLiteral("users"), QStringList { uid } },
                     { QStringLiteral("admins"), QStringList { QStringLiteral("someone-else") } },
                     { QStringLiteral("company"),
                         QVariantMap { { QStringLiteral("id"), companyId } } } }));
        setRights(id, rights);
        return id;
    }
    void setRights(const QString &projectId, const QVariantMap &rights)
    {
        wait(admin->document(QStringLiteral("projects/%1/users/%2").arg(projectId, uid))
                 .set({ { QStringLiteral("permissions"), rights } }));
    }
    QVariant lockOf(const QString &projectId)
    {
        return wait(admin->document(QStringLiteral("projects/") + projectId).get())
            .data()
            .value(QStringLiteral("silverstackLockToUuid"));
    }
    // The projects of the company that name the Silverstack project.
    QStringList projectsNaming(const QString &silverstackId)
    {
        return test_support::projectsNaming(*admin, silverstackId, companyId);
    }
    // An open Silverstack project of that id in the temporary home.
    test_support::SilverstackDb generate(const QString &id)
    {
        test_support::GeneratorOptions options;
        options.publicUid = id;
        options.projectName = QStringLiteral("Project ") + id.left(8);
        auto db = silverstackHome.createProject(QStringLiteral("Silverstack8"), id, options);
        test_support::SilverstackHome::lock(db.path());
        return db;
    }
    company::Company ours() const
    {
        company::Company c;
        c.id = companyId;
        return c;
    }
    // The manager over the temporary home, with workers that only record, signed in as the user.
    void startManager()
    {
        auto factory = std::make_unique<test_support::RecordingProjectWorkers>();
        workers = factory.get();
        silverstack::SilverstackRepository::Options found;
        found.home = home.path();
        found.clock = &clock;
        TransferManager::Options options;
        options.clock = &clock;
        options.systemUuid = machine;
        options.demoUserId = QStringLiteral("demo-user");
        manager = std::make_unique<TransferManager>(auth, *projects,
            std::make_unique<silverstack::SilverstackRepository>(found), nullptr,
            std::make_unique<test_support::MemoryLocalSettings>(), company, std::move(factory),
            std::make_unique<SilverstackLockRepository>(*user), options);
        auth.report(authentication::AuthUserInfo { uid, QString() });
    }
    bool until(const std::function<bool()> &done)
    {
        return test_support::processEventsUntil(
            [&] {
                clock.advance(50ms);
                return done();
            },
            30s);
    }

    std::optional<test_support::CloudSession> cloud;
    QString uid;
    QString machine;
    QString companyId;
    std::shared_ptr<repositories::FirebaseMobileCloudFunctionRepository> functions;
    std::optional<firebase::Firestore> admin;
    std::optional<firebase::Firestore> user;
    std::optional<repositories::ProjectsRepository> projects;
    async::FakeClock clock;
    QTemporaryDir home;
    test_support::SilverstackHome silverstackHome { home.path() };
    test_support::FakeAuthFacade auth;
    change_notifiers::CurrentCompany company;
    test_support::RecordingProjectWorkers *workers = nullptr;
    std::unique_ptr<TransferManager> manager;
};

TEST_F(TransferManagerItest, TheClaimTakesAFreeLockAndLeavesAnotherMachinesAlone)
{
    const QString free = addProject(QStringLiteral("free"), QStringLiteral("S-free-") + uid);
    const QString empty
        = addProject(QStringLiteral("empty"), QStringLiteral("S-empty-") + uid, QString());
    const QString taken = addProject(
        QStringLiteral("taken"), QStringLiteral("S-taken-") + uid, QStringLiteral("OTHER"));
    SilverstackLockRepository locks(*user);
    EXPECT_TRUE(wait(locks.claim(machine, free)));
    EXPECT_EQ(lockOf(free).toString(), machine);
    EXPECT_TRUE(wait(locks.claim(machine, free))); // ours already
    EXPECT_TRUE(wait(locks.claim(machine, empty)));
    EXPECT_EQ(lockOf(empty).toString(), machine);
    EXPECT_FALSE(wait(locks.claim(machine, taken)));
    EXPECT_EQ(lockOf(taken).toString(), QStringLiteral("OTHER"));
    // A project that is gone is no member's to read: the store refuses, nothing is written.
    EXPECT_THROW(
        wait(locks.claim(machine, QStringLiteral("gone-") + uid)), firebase::FirestoreException);
}

TEST_F(TransferManagerItest, AMissingProjectAskedForTwiceAtOnceIsCreatedOnce)
{
    silverstack::SilverstackProjectBase local;
    local.id = QStringLiteral("S-twice-") + uid;
    local.name = QStringLiteral("Twice");
    local.production = QStringLiteral("Acme");
    local.createdOn = utils::DateTime::utc(2024, 5, 3, 10, 30);
    auto first = projects->createProject(local, companyId);
    auto second = projects->createProject(local, companyId);
    int refused = 0;
    for (auto *task : { &first, &second }) {
        try {
            wait(std::move(*task));
        } catch (const repositories::CloudFunctionError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("already-exists"));
            EXPECT_EQ(e.status(), firebase::RemoteStatus::Refused);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(projectsNaming(local.id).size(), 1);
    // Once it exists, it is not made again either.
    EXPECT_THROW(wait(projects->createProject(local, companyId)), repositories::CloudFunctionError);
    EXPECT_EQ(projectsNaming(local.id).size(), 1);
}

TEST_F(TransferManagerItest, AMemberWithOnlyTransfersGetsAnUploaderAndADownloader)
{
    const QString transfers
        = addMembership(QStringLiteral("transfers"), { { QStringLiteral("transfers"), true } });
    const QString reviewing
        = addMembership(QStringLiteral("reviewing"), { { QStringLiteral("user"), true } });
    company.setValue(ours());
    startManager();
    ASSERT_TRUE(until([&] {
        return manager->uploaderProjectIds().contains(transfers)
            && manager->downloaderProjectIds().contains(transfers);
    })) << workers->events().join(u", "_qs).toStdString();
    EXPECT_FALSE(manager->uploaderProjectIds().contains(reviewing));
    EXPECT_TRUE(manager->syncerProjectIds().isEmpty());

    // The right given later, while the manager runs, is seen without a restart.
    setRights(
        reviewing, { { QStringLiteral("user"), true }, { QStringLiteral("transfers"), true } });
    ASSERT_TRUE(until([&] {
        return manager->uploaderProjectIds().contains(reviewing)
            && manager->downloaderProjectIds().contains(reviewing);
    })) << workers->events().join(u", "_qs).toStdString();
    EXPECT_EQ(manager->uploaderProjectIds().size(), 2);
}

TEST_F(TransferManagerItest, ASignedInUsersProjectsAreClaimedPairedAndCreated)
{
    ASSERT_TRUE(home.isValid());
    const QString freeId = QStringLiteral("S1-") + uid;
    const QString takenId = QStringLiteral("S2-") + uid;
    const QString missingId = QStringLiteral("S3-") + uid;
    auto freeDb = generate(freeId);
    auto takenDb = generate(takenId);
    auto missingDb = generate(missingId);
    const QString free = addProject(QStringLiteral("free"), freeId);
    const QString taken = addProject(QStringLiteral("taken"), takenId, QStringLiteral("OTHER"));

    company.setValue(ours());
    startManager();

    // The free lock becomes this machine's, and with it the syncer starts; the project locked
    // elsewhere only transfers; the Silverstack project that no project names gets one.
    ASSERT_TRUE(until([&] { return manager->syncerProjectIds().contains(free); }))
        << workers->events().join(u", "_qs).toStdString();
    EXPECT_EQ(lockOf(free).toString(), machine);
    EXPECT_EQ(lockOf(taken).toString(), QStringLiteral("OTHER"));
    ASSERT_TRUE(until([&] { return manager->uploaderProjectIds().size() == 3; }))
        << manager->uploaderProjectIds().join(u", "_qs).toStdString();
    const QStringList created = projectsNaming(missingId);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(lockOf(created.first()).toString(), machine);
    ASSERT_TRUE(until([&] { return manager->syncerProjectIds().size() == 2; }));
    QStringList syncing = manager->syncerProjectIds();
    syncing.sort();
    QStringList expected { free, created.first() };
    expected.sort();
    EXPECT_EQ(syncing, expected);
    EXPECT_FALSE(manager->syncerProjectIds().contains(taken));
    EXPECT_EQ(manager->downloaderProjectIds().size(), 3);
    EXPECT_EQ(projectsNaming(missingId).size(), 1);
}

TEST_F(TransferManagerItest, AMissingProjectWaitsForTheCompanyAndIsCreatedOnceItIsKnown)
{
    ASSERT_TRUE(home.isValid());
    const QString pairedId = QStringLiteral("S1-") + uid;
    const QString missingId = QStringLiteral("S2-") + uid;
    auto pairedDb = generate(pairedId);
    auto missingDb = generate(missingId);
    const QString paired = addProject(QStringLiteral("paired"), pairedId, machine);

    // Signed in while the session has not read the company yet: the lists are paired (the
    // project locked here gets its workers) and nothing is asked for.
    startManager();
    ASSERT_TRUE(until([&] { return manager->syncerProjectIds() == QStringList { paired }; }))
        << workers->events().join(u", "_qs).toStdString();
    EXPECT_TRUE(projectsNaming(missingId).isEmpty());

    // The company becomes known while both lists stay as they are: the project is asked for
    // now, and once the user's list holds it, it is paired and gets its syncer.
    company.setValue(ours());
    ASSERT_TRUE(until([&] { return manager->syncerProjectIds().size() == 2; }))
        << workers->events().join(u", "_qs).toStdString();
    const QStringList created = projectsNaming(missingId);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(lockOf(created.first()).toString(), machine);
    EXPECT_EQ(manager->uploaderProjectIds().size(), 2);
}

} // namespace
} // namespace kestrane::transfer
