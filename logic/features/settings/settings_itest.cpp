// The settings against the local stack: an administrator changes the name and client of the demo
// project and a member's own client sees them; the API tokens' editor issues and deletes a token;
// a member without the administrator right is refused by the rules on the project's fields and
// its tokens, and writes only their own user record; the migration's undo writes the lock back
// only while no machine claimed the project meanwhile.

#include "async/testing/run_to_end.h"
#include "change_notifiers/current_project.h"
#include "features/onboarding/user_document_writer.h"
#include "features/settings/api_settings_model.h"
#include "features/settings/settings_cubit.h"
#include "features/settings/settings_documents.h"
#include "features/settings/testing/fake_settings_services.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/conditional_update.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/testing/stack_account.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestrane::settings
{
namespace
{

using test_support::processEventsUntil;
using test_support::runToEnd;

// One signed-up person with the clients of their own session; the projects' repository writes
// the documents itself.
struct Person : test_support::StackAccount {
    void signUp(const QString &prefix) { StackAccount::signUp(prefix, false); }
};

// Each test gets one project, written through the admin client: alice is among its admins and
// holds the admin permission, bob is only a user who also holds transfers. Each person acts
// through their own session, so the rules see who is writing.
class SettingsItest : public test_support::StackDocumentsTest
{
protected:
    void SetUp() override
    {
        StackDocumentsTest::SetUp();
        // A skip inside the base's SetUp only leaves that function, so this one has to return by
        // itself; otherwise it would go on to sign people up without the stack.
        if (IsSkipped())
            return;
        alice.signUp(QStringLiteral("settings-alice"));
        bob.signUp(QStringLiteral("settings-bob"));
        // A new id for each test keeps its project apart from what earlier tests left in the same
        // store.
        projectId = firebase::generateDocumentId();
        runToEnd(admin->document(projectPath())
                     .set({ { QStringLiteral("name"), QStringLiteral("Demo Project") },
                         { QStringLiteral("client"), QStringLiteral("Demo Client") },
                         { QStringLiteral("createdOn"), QStringLiteral("2024-05-03T10:30:00.000Z") },
                         { QStringLiteral("silverstackProjectId"), QStringLiteral("SS-1") },
                         { QStringLiteral("silverstackLockToUuid"), QStringLiteral("UUID-OLD") },
                         { QStringLiteral("users"), QVariantList { alice.uid, bob.uid } },
                         { QStringLiteral("admins"), QVariantList { alice.uid } } }));
        member(alice.uid, { { QStringLiteral("admin"), true }, { QStringLiteral("user"), true } });
        member(bob.uid, { { QStringLiteral("user"), true }, { QStringLiteral("transfers"), true } });
    }
    // Written without the merge option, so a second call replaces the whole record. A test can
    // take a right away by calling it again with fewer permissions.
    void member(const QString &uid, const QVariantMap &permissions)
    {
        runToEnd(admin->document(projectPath() + QStringLiteral("/users/") + uid)
                     .set({ { QStringLiteral("firstName"), uid },
                         { QStringLiteral("permissions"), permissions } }));
    }
    QString projectPath() const { return QStringLiteral("projects/") + projectId; }
    // Changes reach the listeners through the event loop, so a test waits for a condition instead
    // of a fixed time; the limit keeps a missing change from hanging the run.
    bool until(const std::function<bool()> &done)
    {
        return processEventsUntil(done, std::chrono::seconds(20));
    }
    // Lets queued events run for a moment (to show that nothing more arrives).
    void settle()
    {
        QDeadlineTimer deadline(std::chrono::milliseconds(500));
        // The 20 ms bound on each round keeps a steady flow of events from holding the loop long
        // past its deadline.
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Turns the outcome of a write or read into a value to compare: the store's error code, or
    // nullopt when the task finished. The result itself is dropped, and an exception of another
    // type passes through and fails the test.
    template <typename T>
    std::optional<firebase::FirestoreException::Code> refusal(QCoro::Task<T> task)
    {
        try {
            runToEnd(std::move(task));
        } catch (const firebase::FirestoreException &e) {
            return e.code();
        }
        return std::nullopt;
    }
    // The cubit of a person, writing through their own session.
    std::unique_ptr<SettingsCubit> cubitOf(Person &person)
    {
        // Only the project writes are real here: folders are accepted unchecked, there is no
        // update service, and the root folders are a recording fake.
        SettingsCubit::Environment environment;
        environment.documents = std::make_shared<SettingsDocuments>(*person.db);
        environment.prepareFolder = [](const QString &) { return QString(); };
        environment.updates = [] { return std::shared_ptr<embedding::IUpdateService>(); };
        return std::make_unique<SettingsCubit>(
            std::make_shared<test_support::RecordingRootFolders>(), company, local, environment);
    }

    Person alice;
    Person bob;
    QString projectId;
    // The cubits made by cubitOf keep references to this and to the local settings, so they must
    // not outlive the fixture.
    change_notifiers::CurrentCompany company;
    test_support::InMemoryLocalSettings local;
    const firebase::FirestoreException::Code denied
        = firebase::FirestoreException::Code::PermissionDenied;
};

TEST_F(SettingsItest, TheNameAndClientOfTheDemoProjectReachAMembersClient)
{
    change_notifiers::CurrentProject alicesProject(*alice.projects);
    alicesProject.setCurrentUserId(alice.uid);
    alicesProject.setCurrentProjectId(projectId);
    change_notifiers::CurrentProject bobsProject(*bob.projects);
    bobsProject.setCurrentUserId(bob.uid);
    bobsProject.setCurrentProjectId(projectId);
    // The cubit takes the target of a write from the id of the project it is given, so alice's
    // copy must have arrived first. Waiting for bob's as well means that the later changes reach a
    // client that is already listening.
    ASSERT_TRUE(until([&] {
        return alicesProject.project().id == projectId && bobsProject.project().id == projectId;
    }));

    auto cubit = cubitOf(alice);
    cubit->saveProjectName(alicesProject.project(), QStringLiteral("Night Shoot"));
    cubit->saveProjectClient(alicesProject.project(), QStringLiteral("North Films"));
    cubit->saveProjectAspectRatio(alicesProject.project(), 2.39);
    // The three writes are separate and may arrive one by one, so the wait is for all of them
    // together. The exact comparison of 2.39 holds because the store keeps a double unchanged.
    ASSERT_TRUE(until([&] {
        const projects::Project &p = bobsProject.project();
        return p.name == QStringLiteral("Night Shoot") && p.client == QStringLiteral("North Films")
            && p.aspectRatio == 2.39;
    }));
}

TEST_F(SettingsItest, TheTokensEditorIssuesAndDeletesAToken)
{
    change_notifiers::CurrentProject alicesProject(*alice.projects);
    alicesProject.setCurrentUserId(alice.uid);
    alicesProject.setCurrentProjectId(projectId);
    ASSERT_TRUE(until([&] { return alicesProject.project().id == projectId; }));
    ApiSettingsModel model({ &alicesProject, alice.database.get() });
    // A list that has not loaded yet is empty too, so the check waits half a second to give
    // existing tokens time to appear.
    settle();
    EXPECT_EQ(model.rowCount(), 0);

    model.create();
    ASSERT_TRUE(until([&] { return model.rowCount() == 1; }));
    const QString token = model.value(0, "token").toString();
    // 64 lower-case hexadecimal digits, four bits each, make a token of 256 bits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch());
    const QString id = model.value(0, "tokenId").toString();
    // Read through the admin client, so this is what the store holds and not what the model shows
    // of its own.
    const firebase::DocumentSnapshot stored
        = runToEnd(admin->document(projectPath() + QStringLiteral("/apiTokens/") + id).get());
    EXPECT_EQ(stored.data().value(QStringLiteral("token")).toString(), token);
    EXPECT_TRUE(stored.data().value(QStringLiteral("readPermission")).toBool());
    // The token's id is the name of its document and is not repeated among the fields.
    EXPECT_FALSE(stored.data().contains(QStringLiteral("id")));

    model.remove(0);
    // The row goes first and the document is looked up afterwards, so the deletion is proved in
    // the store and not only in the list.
    ASSERT_TRUE(until([&] { return model.rowCount() == 0; }));
    EXPECT_FALSE(
        runToEnd(admin->document(projectPath() + QStringLiteral("/apiTokens/") + id).get())
            .exists());
}

TEST_F(SettingsItest, AMemberWithoutTheAdministratorRightIsRefused)
{
    // A plain member: the data manager's machine (the right "transfers") keeps a linked project's
    // name and client as Silverstack has them.
    member(bob.uid, { { QStringLiteral("user"), true } });
    // Uses the document writer directly, since the cubit starts its writes without awaiting them
    // and a refusal would not come back to the test.
    SettingsDocuments bobs(*bob.db);
    // One field per write: the rules accept or refuse a write as a whole, so in a joint write one
    // forbidden field would hide that another is allowed.
    for (const auto &[key, value] : std::vector<std::pair<QString, QVariant>> {
             { QStringLiteral("name"), QStringLiteral("Mine") },
             { QStringLiteral("client"), QStringLiteral("Mine") },
             { QStringLiteral("aspectRatio"), 1.5 }, { QStringLiteral("addWatermark"), true },
             { QStringLiteral("mfaRequired"), true } })
        EXPECT_EQ(refusal(bobs.mergeProject(projectId, { { key, value } })), denied)
            << key.toStdString();
    const QString tokens = projectPath() + QStringLiteral("/apiTokens");
    // Adding and listing are tried separately, because the rules can grant reading and writing
    // apart from each other.
    EXPECT_EQ(refusal(bob.db->collection(tokens).add({ { QStringLiteral("token"), QStringLiteral("x") } })),
        denied);
    EXPECT_EQ(refusal(bob.db->collection(tokens).get()), denied);
    const QVariantMap name { { QStringLiteral("firstName"), QStringLiteral("Bob") },
        { QStringLiteral("lastName"), QStringLiteral("Member") } };
    onboarding::DocumentStoreUserWriter writer(*bob.db);
    // The same fields go to two records and only the user id differs, so the refusal depends on
    // whose record it is and not on the content.
    EXPECT_EQ(refusal(writer.mergeUserDocument(alice.uid, name)), denied);
    EXPECT_EQ(refusal(writer.mergeUserDocument(bob.uid, name)), std::nullopt);
    const QVariantMap stored
        = runToEnd(admin->document(QStringLiteral("users/") + bob.uid).get()).data();
    EXPECT_EQ(stored.value(QStringLiteral("firstName")).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(stored.value(QStringLiteral("lastName")).toString(), QStringLiteral("Member"));
    // Still the name from the set-up and not "Mine": the refused writes left nothing behind.
    EXPECT_EQ(runToEnd(admin->document(projectPath()).get()).data().value(QStringLiteral("name")),
        QStringLiteral("Demo Project"));
}

TEST_F(SettingsItest, TheUndoWritesTheLockBackOnlyWhileNoMachineClaimedTheProject)
{
    SettingsDocuments alices(*alice.db);
    // Asks the store anew at each call, so that it can be used before and after a step.
    const auto lock = [&] {
        return runToEnd(admin->document(projectPath()).get())
            .data()
            .value(QStringLiteral("silverstackLockToUuid"));
    };
    runToEnd(alice.projects->setSilverstackLockUuid(std::nullopt, projectId));
    // Holds for a missing field as well as for a stored null, and restoreSilverstackLock treats
    // both as no lock.
    EXPECT_TRUE(lock().isNull());
    EXPECT_TRUE(runToEnd(alices.restoreSilverstackLock(projectId, QStringLiteral("UUID-OLD"))));
    EXPECT_EQ(lock().toString(), QStringLiteral("UUID-OLD"));

    // Unlinks once more, so that the second case starts from the same state as the first.
    runToEnd(alice.projects->setSilverstackLockUuid(std::nullopt, projectId));
    // Another machine claims the project before the undo.
    runToEnd(admin->document(projectPath())
                 .set({ { QStringLiteral("silverstackLockToUuid"), QStringLiteral("UUID-NEW") } },
                     firebase::SetOption::Merge));
    // The first read already finds UUID-NEW, which differs from UUID-OLD, so the method returns
    // false without trying a write. A claim that falls between its read and its write is stopped
    // by the precondition that the next test checks.
    EXPECT_FALSE(runToEnd(alices.restoreSilverstackLock(projectId, QStringLiteral("UUID-OLD"))));
    EXPECT_EQ(lock().toString(), QStringLiteral("UUID-NEW"));
}

TEST_F(SettingsItest, AWriteOntoAnOlderVersionFailsItsPrecondition)
{
    // Keeps the update time of this version; the merge that follows gives the document a newer
    // one, so the later write refers to a version that is gone.
    const firebase::DocumentSnapshot read = runToEnd(admin->document(projectPath()).get());
    runToEnd(admin->document(projectPath())
                 .set({ { QStringLiteral("client"), QStringLiteral("Changed") } },
                     firebase::SetOption::Merge));
    // restoreSilverstackLock relies on this very code: it reads again after FailedPrecondition,
    // and throws when the fifth attempt fails too.
    EXPECT_EQ(refusal(firebase::updateUnchangedSince(*admin, projectPath(),
                  { { QStringLiteral("name"), QStringLiteral("Late") } }, read.updateTime())),
        firebase::FirestoreException::Code::FailedPrecondition);
    // The late write is refused as a whole, so the name is still the one from the set-up.
    EXPECT_EQ(runToEnd(admin->document(projectPath()).get()).data().value(QStringLiteral("name")),
        QStringLiteral("Demo Project"));
}

} // namespace
} // namespace kestrane::settings
