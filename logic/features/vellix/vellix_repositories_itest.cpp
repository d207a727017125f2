// The backup repositories against the local stack: the seeded dashboard of the demo company, the
// server's missing files of the seeded backup project and ignoring two of them; the rules of the
// backup collections and the ignore list in a project of the test's own.

#include "features/vellix/vellix_cubit.h"
#include "features/vellix/vellix_dashboard_cubit.h"
#include "features/vellix/vellix_repository.h"

#include "features/projects/testing/fake_projects_repository.h"
#include "features/reports/testing/demo_project_session.h"
#include "features/vellix/testing/backup_samples.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "repositories/testing/cloud_test.h"
#include "utils/testing/texts_of.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::vellix
{
namespace
{

using firebase::FirestoreException;

// Ids of the seeded data. The counts and names expected below belong to this seed and must change
// together with it.
const QString kBackupProject = QStringLiteral("kestrane-backup-demo-project");
const QString kDemoProject = QStringLiteral("kestrane-demo-project");
const QString kDemoCompany = QStringLiteral("kestrane-demo-company");

using test_support::wait;
// Keeps the event loop running until the condition holds, because replies from the stack arrive
// through it. After 20 seconds it gives up and returns false, so callers have to check the result.
bool until(const std::function<bool()> &done)
{
    return test_support::processEventsUntil(done, std::chrono::seconds(20));
}

// The demo account signed in to the stack's project.
class VellixDemoItest : public test_support::DemoProjectSession
{
};

// Takes projects only. Lists of files go through the helper of the same name in test_support,
// which is why those calls are qualified.
QStringList namesOf(const QList<projects::Project> &list)
{
    return test_support::textsOf(list, &projects::Project::name);
}

// Goes through both ways of finding projects in turn: first by the user alone, then with a company
// chosen as well.
TEST_F(VellixDemoItest, TheDashboardOfTheDemoCompany)
{
    change_notifiers::CurrentCompany company;
    change_notifiers::CurrentUser user;
    // Built while the user and the company are still empty, so both reach the cubit as later
    // changes.
    VellixDashboardCubit cubit(company, user,
        std::make_unique<VellixDashboardRepository>(
            std::make_shared<repositories::ProjectsRepository>(*db, nullptr)));
    users::UserInfo me;
    me.id = demoId;
    user.setValue(me);
    ASSERT_TRUE(until([&] { return cubit.state().is<VellixDashboardState::Loaded>(); }));
    // Without the company: the projects that list the demo user as a member.
    QStringList names = namesOf(cubit.state().as<VellixDashboardState::Loaded>()->projects);
    EXPECT_TRUE(names.contains(QStringLiteral("Demo Project"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Backup Demo")));

    company::Company demoCompany;
    demoCompany.id = kDemoCompany;
    company.setValue(demoCompany);
    // Choosing a company must drop the old list at once. If the state stayed Loaded, the wait
    // below would end immediately and the checks would read the previous projects.
    EXPECT_TRUE(cubit.state().is<VellixDashboardState::Initial>());
    ASSERT_TRUE(until([&] { return cubit.state().is<VellixDashboardState::Loaded>(); }));
    const QList<projects::Project> shown
        = cubit.state().as<VellixDashboardState::Loaded>()->projects;
    names = namesOf(shown);
    // A missing name gives index -1, which would pass the order check below as "earlier". Both
    // names must therefore be found first.
    ASSERT_GE(names.indexOf(QStringLiteral("Demo Project")), 0) << names.join(u',').toStdString();
    ASSERT_GE(names.indexOf(QStringLiteral("Backup Demo")), 0);
    EXPECT_LT(names.indexOf(QStringLiteral("Backup Demo")),
        names.indexOf(QStringLiteral("Demo Project")));
    // This project was already found by membership, so it must not appear a second time when the
    // company's projects are added.
    EXPECT_EQ(names.count(QStringLiteral("Demo Project")), 1) << "each project once";
    // Plain string comparison goes by character code, so capitals sort before small letters. The
    // page's order has to match that exactly.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    // Every listed project needs a backup state, but counts are checked for the two known ones
    // only, so other projects in the seed do no harm.
    for (const projects::Project &p : shown) {
        ASSERT_TRUE(p.backupState.has_value());
        if (p.id == kBackupProject) {
            EXPECT_EQ(p.backupState->missingFiles, 5);
            EXPECT_EQ(p.backupState->totalFiles, 7);
            EXPECT_EQ(p.backupState->backupDestinations.size(), 5);
            EXPECT_EQ(p.backupState->backupConfig.minimalBackupCount, 3);
        } else if (p.id == kDemoProject) {
            EXPECT_EQ(p.backupState->missingFiles, 0);
        }
    }
    cubit.close();
}

// Reads the list, ignores the last and the first file, and reads again: five files become three.
TEST_F(VellixDemoItest, TheMissingFilesOfTheSeededProjectAndIgnoringTwoOfThem)
{
    VellixRepository repository(*db, cloud->functions.get());
    // Each call opens a new stream and waits for its end, so the same helper shows the server's
    // answer before and after the ignoring. A stream that ends without a value counts as an empty
    // list.
    const auto missing = [&] {
        std::optional<QList<FileInfo>> files;
        // The error is kept and thrown again after the wait, so it surfaces in the test and not
        // inside the stream's callback.
        std::exception_ptr error;
        bool done = false;
        // The subscription is held until the helper returns. The callbacks write to its local
        // variables and must not run after that.
        auto sub = repository.missingFiles(kBackupProject)
                       .listen([&](const QList<FileInfo> &f) { files = f; },
                           [&](std::exception_ptr e) { error = e; }, [&] { done = true; });
        EXPECT_TRUE(until([&] { return done || error; }));
        if (error)
            std::rethrow_exception(error);
        return files.value_or(QList<FileInfo>());
    };
    const QList<FileInfo> before = missing();
    // The names come sorted by character code, which puts the equals sign before the letters. The
    // positions used below depend on this order.
    EXPECT_EQ(test_support::namesOf(before),
        (QStringList { QStringLiteral("=Notes+Day1.txt"),
            QStringLiteral("A001C003_240501_R1AB.mov"), QStringLiteral("B001C001_240501_R2CD.mov"),
            QStringLiteral("Interview \"take 2\".mov"),
            QStringLiteral("Sound/Day 1, Scene 4.wav") }));
    // Stops here on a short list, as the lines below read fixed positions.
    ASSERT_EQ(before.size(), 5);
    EXPECT_EQ(before.at(4).size(), 52'400'000);
    // 3400000000 is above 2147483647, the largest signed 32-bit number, so a narrower type on the
    // way would change it.
    EXPECT_EQ(before.at(3).size(), 3'400'000'000) << "sizes beyond 32 bits come whole";
    EXPECT_EQ(before.at(3).backupIds().size(), 3) << "every listed id, the doubled one too";
    // The three listed ids lead to two destinations: the doubled id is resolved once.
    EXPECT_EQ(test_support::idsOf(before.at(3).backupDestinations()),
        (QStringList { QStringLiteral("TUFTVEVSLTAx"), QStringLiteral("U0hVVFRMRS0wNw==") }));
    EXPECT_EQ(before.at(1).backupDestinations().first().lastLocation()->name(),
        std::optional<QString>(QStringLiteral("Set")));

    const QStringList keys { ignoreKey(before.at(4).name(), before.at(4).size()),
        ignoreKey(before.at(0).name(), before.at(0).size()) };
    // Ends with a slash so that a document id can be appended directly.
    const QString ignored
        = QStringLiteral("projects/") + kBackupProject + QStringLiteral("/backup_ignored/");
    // Takes the two files off the ignore list again, since another test here expects all five of
    // this project to be missing. Firestore accepts the removal of a document that does not exist,
    // so this also works when only some were written.
    const auto cleanUp = [&] {
        for (const QString &key : keys)
            wait(admin->document(ignored + ignoreDocumentId(key)).remove());
    };
    try {
        wait(repository.ignoreFiles(kBackupProject, keys));
        // The slash in the name is written as %2F in the document's id, because a real slash would
        // start a deeper path. Spaces and the comma stay as they are.
        const firebase::DocumentSnapshot sound = wait(
            admin->document(ignored + QStringLiteral("Sound%2FDay 1, Scene 4.wav-52400000")).get());
        ASSERT_TRUE(sound.exists()) << "one document, not a nested path";
        EXPECT_EQ(sound.data().value(QStringLiteral("name")).toString(),
            QStringLiteral("Sound/Day 1, Scene 4.wav"));
        EXPECT_EQ(sound.data().value(QStringLiteral("size")).toLongLong(), 52'400'000);
        EXPECT_EQ(sound.data().value(QStringLiteral("reason")).toString(), QString());
        // Inside this block the name stands for the date and hides the waiting function. The
        // helper above was defined before it and still uses the function.
        const utils::DateTime until
            = utils::DateTime::parse(sound.data().value(QStringLiteral("ignoredUntil")).toString());
        // The division drops the started day: one second short of 365 days gives 364. The factor
        // is 64 bits wide because a day has 86400000000 microseconds, too many for a 32-bit
        // number.
        const qint64 days
            = (until.microsecondsSinceEpoch() - utils::DateTime::nowUtc().microsecondsSinceEpoch())
            / (24 * 3600 * qint64(1000000));
        EXPECT_EQ(days, 364) << "365 days ahead, less the moments since";
        EXPECT_TRUE(until.isUtc());
        EXPECT_EQ(test_support::namesOf(missing()),
            (QStringList { QStringLiteral("A001C003_240501_R1AB.mov"),
                QStringLiteral("B001C001_240501_R2CD.mov"),
                QStringLiteral("Interview \"take 2\".mov") }))
            << "the server leaves out the ignored files";
    } catch (...) {
        // The exception still fails the test, but only after the ignored files have been restored.
        cleanUp();
        throw;
    }
    cleanUp();
}

TEST_F(VellixDemoItest, TheCheckOfTheSeededProjectAndAStrangersCall)
{
    // The state holder on the live collections of the seeded project.
    struct Chosen : test_support::FakeProjectsRepository {
        // Only the choice of project is faked: it answers with an empty project that carries the
        // requested id. The files and destinations are read from the live stack.
        async::Stream<projects::Project> project(const QString &, const QString &id) override
        {
            projects::Project p = projects::Project::empty();
            p.id = id;
            return async::Stream<projects::Project>::value(p);
        }
    } chosen;
    change_notifiers::CurrentProject project(chosen);
    project.setCurrentUserId(demoId);
    project.setCurrentProjectId(kBackupProject);
    // The project comes through a stream, so the cubit is built only once its id has arrived.
    ASSERT_TRUE(until([&] { return project.project().id == kBackupProject; }));
    VellixCubit cubit(project, std::make_unique<VellixRepository>(*db, cloud->functions.get()));
    // Waits for any state but the first, not for the expected one. A wrong state then ends the
    // wait at once and its text is printed below.
    ASSERT_TRUE(until([&] { return !cubit.state().is<VellixState::Initial>(); }));
    ASSERT_TRUE(cubit.state().is<VellixState::Bad>()) << cubit.state().toString().toStdString();
    EXPECT_EQ(cubit.state().as<VellixState::Bad>()->files.size(), 5);
    EXPECT_EQ(cubit.state().as<VellixState::Bad>()->destinations.size(), 5);
    cubit.close();

    // Another account calls the function directly, so it is the server that has to refuse and not
    // the client's code.
    test_support::CloudSession stranger;
    stranger.signUp(QStringLiteral("vellix-stranger"));
    try {
        wait(stranger.functions->httpsCallable(QStringLiteral("missing_files"))
                 .call(QJsonObject { { QStringLiteral("projectId"), kBackupProject } }));
        // Reached only when the call succeeds. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "a stranger got the list";
    } catch (const firebase::FunctionsException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
}

// The rules and the ignore list in a project of the test's own.
class VellixRulesItest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // A fatal failure or a skip in the base only leaves the base's own function, so it has to
        // be asked for here before anything is written.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The admin and the member differ in a single permission. The stranger used below gets no
        // entry under the project's users.
        put(base(), { { QStringLiteral("name"), QStringLiteral("P") } });
        put(base() + QStringLiteral("/users/admin"),
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("admin"), true } } } });
        put(base() + QStringLiteral("/users/member"),
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("admin"), false } } } });
    }
    QString base() const { return QStringLiteral("projects/p1"); }
};

TEST_F(VellixRulesItest, MembersReadTheReportsAndOnlyTheAgentWritesThem)
{
    // These entries are laid down by the test's own helper, since the rules checked below refuse
    // such writes even to an administrator.
    put(base() + QStringLiteral("/backup_files/f1"),
        { { QStringLiteral("name"), QStringLiteral("a.mov") },
            { QStringLiteral("size"), qint64(5) },
            { QStringLiteral("backupIds"), QStringList { QStringLiteral("d1") } } });
    // The name is a number and the other fields are missing, so this entry cannot be read as a
    // file.
    put(base() + QStringLiteral("/backup_files/f2"), { { QStringLiteral("name"), 7 } });
    put(base() + QStringLiteral("/backup_destinations/d1"),
        { { QStringLiteral("name"), QStringLiteral("D1") },
            { QStringLiteral("backupType"), QStringLiteral("MASTER") },
            { QStringLiteral("lastReport"), QStringLiteral("2024-05-01T10:00:00.000Z") } });
    using Code = FirestoreException::Code;
    // Both collections follow the same rules: a member may read, somebody outside the project may
    // not, and even an administrator may not write.
    for (const char *collection : { "/backup_files/f1", "/backup_destinations/d1" }) {
        SCOPED_TRACE(collection);
        const QString path = base() + QLatin1String(collection);
        EXPECT_EQ(errorOf(as(QStringLiteral("member")).document(path).get()), Code::Ok);
        EXPECT_EQ(
            errorOf(as(QStringLiteral("stranger")).document(path).get()), Code::PermissionDenied);
        EXPECT_EQ(errorOf(as(QStringLiteral("admin"))
                              .document(path)
                              .set({ { QStringLiteral("name"), QStringLiteral("x") } })),
            Code::PermissionDenied);
    }

    // Reads with the member's own rights, so the streams also have to pass the rules.
    VellixRepository repository(as(QStringLiteral("member")));
    test_support::CloudStreamRecorder<QList<FileInfo>> files;
    files.listen(repository.files(QStringLiteral("p1")));
    test_support::CloudStreamRecorder<QList<BackupDestination>> destinations;
    destinations.listen(repository.destinations(QStringLiteral("p1")));
    // The two streams answer independently, so both must have delivered before either is read.
    ASSERT_TRUE(until([&] { return !files.values.empty() && !destinations.values.empty(); }));
    ASSERT_EQ(files.last().size(), 1) << "the unreadable file is left out";
    EXPECT_EQ(files.last().first().name(), QStringLiteral("a.mov"));
    ASSERT_EQ(destinations.last().size(), 1);
    EXPECT_EQ(destinations.last().first().id(), QStringLiteral("d1"));
    // Exactly one message: the bad entry is reported and not dropped in silence, and the good ones
    // raise nothing.
    EXPECT_EQ(log->count(QStringLiteral("SnapshotParsing"), QStringLiteral("Failed to parse ")), 1);
}

TEST_F(VellixRulesItest, AdministratorsIgnore250FilesInThreeCommitsAndAMembersIgnoreFails)
{
    QStringList keys;
    // Each number gives its own name and size, such as "day 1/clip 0.mov-1000", so no two keys
    // share a document.
    for (int i = 0; i < 250; ++i)
        keys.append(ignoreKey(QStringLiteral("day 1/clip %1.mov").arg(i), 1000 + i));
    // A fixed time makes the end date exact: 365 days after 3 May 2024 is 3 May 2025, as that
    // year's leap day is already past.
    async::FakeClock clock(async::toTimePoint(QDateTime(QDate(2024, 5, 3), QTime(12, 0), Qt::UTC)));
    VellixRepository repository(as(QStringLiteral("admin")), nullptr, &clock);
    wait(repository.ignoreFiles(QStringLiteral("p1"), keys));
    const firebase::QuerySnapshot written
        = wait(admin->collection(base() + QStringLiteral("/backup_ignored")).get());
    // Counts what is stored after all commits, so a lost part of the keys would show as a smaller
    // number.
    ASSERT_EQ(written.documents.size(), 250);
    const QVariantMap first
        = read(base() + QStringLiteral("/backup_ignored/day 1%2Fclip 0.mov-1000"));
    // Compares the whole map, so an extra or missing field fails too. The stored name keeps its
    // plain slash, only the document's id has it escaped.
    EXPECT_EQ(first,
        (QVariantMap { { QStringLiteral("name"), QStringLiteral("day 1/clip 0.mov") },
            { QStringLiteral("size"), qint64(1000) },
            { QStringLiteral("ignoredUntil"), QStringLiteral("2025-05-03T12:00:00.000Z") },
            { QStringLiteral("reason"), QString() } }));

    // A member who is no administrator: the failure reaches the caller.
    VellixRepository memberRepository(as(QStringLiteral("member")));
    EXPECT_EQ(
        errorOf(memberRepository.ignoreFiles(QStringLiteral("p1"), { QStringLiteral("b.mov-1") })),
        FirestoreException::Code::PermissionDenied);
    // The refused write must leave nothing behind.
    EXPECT_FALSE(exists(base() + QStringLiteral("/backup_ignored/b.mov-1")));
    // Fields other than the ignore list's are refused, also to an administrator.
    EXPECT_EQ(errorOf(as(QStringLiteral("admin"))
                          .document(base() + QStringLiteral("/backup_ignored/x-1"))
                          .set({ { QStringLiteral("name"), QStringLiteral("x") },
                              { QStringLiteral("size"), QStringLiteral("1") } })),
        FirestoreException::Code::PermissionDenied);
}

} // namespace
} // namespace kestrane::vellix
