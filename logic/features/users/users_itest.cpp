// The project members' state holder against the local stack: an administrator takes a right from
// a member and the member's own client sees it; the invitation sent again keeps the member's
// other rights; a removed member reads the project no more; a member who is no administrator is
// refused by the rules when changing a right.

#include "async/testing/run_to_end.h"
#include "change_notifiers/current_project.h"
#include "features/users/users_cubit.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/testing/stack_account.h"
#include "utils/testing/english_texts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrane::users
{
namespace
{

using test_support::processEventsUntil;
using test_support::runToEnd;

// One signed-up person with the clients of their own session.
struct Person : test_support::StackAccount {
    // Only the id and the e-mail are filled; the names and the permissions stay unset. Alice's
    // record therefore carries the "admin" right as little as Bob's does, and the difference
    // between their results below comes from the cloud.
    UserInfo record() const
    {
        UserInfo u;
        u.id = uid;
        u.email = email;
        return u;
    }
};

// The members as the holder shows them, with the notices in between.
struct Watched {
    // The connection ends with the cubit, but the lambda also holds this object's address: a
    // Watched must stay where it was built and must outlive the last state the cubit emits. The
    // current state is not read here, so a list emitted earlier would be missed.
    explicit Watched(UsersCubit &cubit)
    {
        QObject::connect(&cubit, &state::CubitBase::stateChanged, &cubit, [this, &cubit] {
            // Notices leave the members untouched, so member() still answers from the last list
            // while a notice is the state.
            if (const auto *loaded = cubit.state().as<UsersState::Loaded>())
                members = loaded->users;
            states.append(cubit.state());
        });
    }
    // Gives a copy, which stays good when the next list replaces the members.
    std::optional<UserInfo> member(const QString &id) const
    {
        for (const UserInfo &u : members)
            if (u.id == id)
                return u;
        return std::nullopt;
    }
    QList<UserInfo> members;
    QList<UsersState> states;
};

// False in three cases: no such member, a member whose permissions are unset, and a member without
// this right.
bool holds(const std::optional<UserInfo> &u, Permission p)
{
    return u && u->permissions && u->permissions->contains(p);
}

class UsersItest : public test_support::StackDocumentsTest
{
protected:
    static void SetUpTestSuite() { test_support::loadEnglishTexts(); }
    void SetUp() override
    {
        StackDocumentsTest::SetUp();
        // A skip inside the base class's SetUp only returns from that function, so it has to be
        // asked for here, or the setup would go on without the stack.
        if (IsSkipped())
            return;

        // A project whose one administrator is Alice, holding every right.
        alice.signUp(QStringLiteral("members-alice"));
        bob.signUp(QStringLiteral("members-bob"));
        // A new id for each test keeps its documents apart from those of the tests before.
        project.id = firebase::generateDocumentId();
        project.name = QStringLiteral("Night Shoot");
        // The project document lists its users and administrators by id, while names and rights
        // are in the member document written below; the tests look at both places.
        runToEnd(
            admin->document(QStringLiteral("projects/") + project.id)
                .set({ { QStringLiteral("name"), project.name },
                    { QStringLiteral("createdOn"), QStringLiteral("2024-05-03T10:30:00.000Z") },
                    { QStringLiteral("users"), QVariantList { alice.uid } },
                    { QStringLiteral("admins"), QVariantList { alice.uid } } }));
        QVariantMap all;
        for (Permission p : allPermissions())
            all.insert(permissionName(p), true);
        runToEnd(admin->document(memberPath(alice.uid))
                     .set({ { QStringLiteral("firstName"), QStringLiteral("Alice") },
                         { QStringLiteral("lastName"), QStringLiteral("Admin") },
                         { QStringLiteral("email"), alice.email },
                         { QStringLiteral("permissions"), all } }));
        // Alice invites Bob with the rights to download and to comment.
        runToEnd(alice.functions->call(QStringLiteral("invite_user"),
            { { QStringLiteral("projectId"), project.id },
                { QStringLiteral("userInfo"),
                    QVariantMap { { QStringLiteral("firstName"), QStringLiteral("Bob") },
                        { QStringLiteral("lastName"), QStringLiteral("Member") },
                        { QStringLiteral("email"), bob.email },
                        { QStringLiteral("permissions"),
                            QVariantMap { { QStringLiteral("download"), true },
                                { QStringLiteral("comments"), true } } } } } }));
        // Runs on the clients of Alice's own session, so her writes are judged by the rules as
        // hers and not as those of the admin client used for the setup.
        cubit = std::make_unique<UsersCubit>(
            project, alice.record(), *alice.database, alice.functions);
        // Attached before the event loop runs again, so the first list is not missed.
        watched.emplace(*cubit);
        // The tests dereference member(bob.uid) straight away, so the setup ends only when the
        // invited Bob has arrived in the list; if he does not, the test body is not run.
        ASSERT_TRUE(until([&] { return watched->member(bob.uid).has_value(); }));
    }
    void TearDown() override
    {
        // Also runs after a skipped or failed setup, when there may be no cubit yet.
        if (cubit)
            cubit->close();
    }
    QString memberPath(const QString &uid) const
    {
        return QStringLiteral("projects/%1/users/%2").arg(project.id, uid);
    }
    // Gives up after twenty seconds, so a change that does not arrive fails the check around the
    // call instead of holding up the run.
    bool until(const std::function<bool()> &done)
    {
        return processEventsUntil(done, std::chrono::seconds(20));
    }
    // Runs the task and drops its value: no code means that it ended normally. Only Firestore's
    // exceptions are turned into a code; another kind goes on to the test and fails it.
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

    // Declared before the cubit and so destroyed after it, since the cubit refers to Alice's
    // database.
    Person alice;
    Person bob;
    projects::Project project;
    std::unique_ptr<UsersCubit> cubit;
    std::optional<Watched> watched;
};

TEST_F(UsersItest, TheMembersClientSeesTheRightTakenAndTheInvitationAgainKeepsTheOthers)
{
    EXPECT_EQ(watched->members.size(), 2);
    // Alice is first because the members are sorted by first name.
    EXPECT_EQ(watched->members[0].firstName, QStringLiteral("Alice"));
    EXPECT_TRUE(holds(watched->member(bob.uid), Permission::download));

    // Bob's own client follows the project with his rights in it.
    change_notifiers::CurrentProject bobsProject(*bob.projects);
    bobsProject.setCurrentUserId(bob.uid);
    bobsProject.setCurrentProjectId(project.id);
    // The project arrives later through Bob's client, so its rights can be read only once its id
    // is there.
    ASSERT_TRUE(until([&] { return bobsProject.project().id == project.id; }));
    EXPECT_TRUE(bobsProject.project().permissions.contains(Permission::download));

    runToEnd(cubit->setPermission(bob.uid, Permission::download, false));
    // A project that is not loaded would lack the right too, so the id is checked along with it:
    // the right has to be missing from this project.
    ASSERT_TRUE(until([&] {
        return bobsProject.project().id == project.id
            && !bobsProject.project().permissions.contains(Permission::download);
    }));
    // Only the one permission was written; the right to comment from the invitation is still
    // there.
    EXPECT_TRUE(bobsProject.project().permissions.contains(Permission::comments));
    // Alice's list and Bob's project reach two separate clients in no fixed order, so each needs
    // its own wait.
    ASSERT_TRUE(until([&] { return !holds(watched->member(bob.uid), Permission::download); }));

    // The invitation again names only "admin": Bob keeps commenting and stays without download.
    runToEnd(cubit->reInviteUser(*watched->member(bob.uid)));
    EXPECT_EQ(
        cubit->state(), UsersState::message(QStringLiteral("Sending invite to ") + bob.email));
    // Read from the stored document, because the list in the cubit may lag behind the call. A key
    // that is absent reads as false here, so "download" and "admin" may be either stored as false
    // or not stored.
    const QVariantMap permissions = runToEnd(admin->document(memberPath(bob.uid)).get())
                                        .data()
                                        .value(QStringLiteral("permissions"))
                                        .toMap();
    EXPECT_TRUE(permissions.value(QStringLiteral("comments")).toBool());
    EXPECT_FALSE(permissions.value(QStringLiteral("download")).toBool());
    EXPECT_FALSE(permissions.value(QStringLiteral("admin")).toBool());
    bobsProject.dispose();
}

TEST_F(UsersItest, AMemberWithoutTheAdministratorRightIsRefusedByTheRules)
{
    // No server functions are given, since this test sends no invitation.
    UsersCubit bobs(project, bob.record(), *bob.database);
    Watched seen(bobs);
    // Both members have to be there, because Alice's entry is dereferenced for the removal below.
    ASSERT_TRUE(until([&] { return seen.members.size() == 2; }));
    // Each refusal ends in a notice on the page, not in a failure of the task.
    const UsersState told = UsersState::error(QStringLiteral(
        "You are no longer an administrator of this project: the change was not made."));
    // No code means that the task ended normally; that the rules refused the change shows in the
    // state instead.
    EXPECT_EQ(refusal(bobs.setPermission(alice.uid, Permission::download, false)), std::nullopt);
    EXPECT_EQ(bobs.state(), told);
    // Not even a right of his own.
    EXPECT_EQ(refusal(bobs.setPermission(bob.uid, Permission::metadata, true)), std::nullopt);
    EXPECT_EQ(bobs.state(), told);
    EXPECT_EQ(refusal(bobs.deleteUser(*seen.member(alice.uid))), std::nullopt);
    EXPECT_EQ(bobs.state(), told);
    // After the three attempts the list still has Alice with her right and Bob without the new
    // one.
    EXPECT_TRUE(holds(seen.member(alice.uid), Permission::download));
    EXPECT_FALSE(holds(seen.member(bob.uid), Permission::metadata));
    // Closed by hand because "seen" was declared later and is destroyed first; a state emitted
    // after that would reach a Watched that is gone.
    bobs.close();
}

TEST_F(UsersItest, AFormerAdministratorLeavesTheListAndARemovedMemberReadsTheProjectNoMore)
{
    // Reads the list of ids under the given key from the project document, through the admin
    // client, so that the rules for Alice or Bob do not affect the answer.
    const auto listed = [&](const char *key) {
        return runToEnd(admin->document(QStringLiteral("projects/") + project.id).get())
            .data()
            .value(QLatin1String(key))
            .toStringList();
    };
    runToEnd(cubit->setPermission(bob.uid, Permission::admin, true));
    // Checked without waiting: the project's "admins" list has to have followed the member's
    // permission by the time the task ends.
    EXPECT_TRUE(listed("admins").contains(bob.uid));
    runToEnd(cubit->setPermission(bob.uid, Permission::admin, false));
    EXPECT_EQ(listed("admins"), QStringList { alice.uid });

    // A store of its own under Bob's sign-in reads the document directly, so the rules themselves
    // answer and no cubit stands between.
    const firebase::Firestore bobsStore(
        test_support::stackFirestoreOptions(), bob.cloud->auth->tokenProvider());
    // No code here means that Bob can read the project while he is a member; without this, the
    // refusal at the end would prove nothing about the removal.
    EXPECT_FALSE(refusal(bobsStore.document(QStringLiteral("projects/") + project.id).get()));
    // Empties the record, so the notice found below can only come from this removal.
    watched->states.clear();
    runToEnd(cubit->deleteUser(*watched->member(bob.uid)));
    // The notice comes once the removal is written; the list without Bob may follow it at once.
    EXPECT_TRUE(watched->states.contains(
        UsersState::message(QStringLiteral("Bob Member has been removed from the project."))));
    ASSERT_TRUE(until([&] { return !watched->member(bob.uid).has_value(); }));
    EXPECT_EQ(listed("users"), QStringList { alice.uid });
    // The same client and the same document as before the removal, so only the lost membership can
    // explain the refusal.
    EXPECT_EQ(refusal(bobsStore.document(QStringLiteral("projects/") + project.id).get()),
        firebase::FirestoreException::Code::PermissionDenied);
}

} // namespace
} // namespace kestrane::users
