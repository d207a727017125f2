/*
 * Drives a UsersCubit over a fake members repository and recorded server functions, and compares
 * the states it shows with the calls it makes. The fixture builds a new cubit for the project "p",
 * with Mia, an administrator, as the signed-in user; a test pushes member lists in and then runs
 * an action. Lists and notices share the one state of the cubit, so a test that needs the same
 * notice again, or the list after a notice, has to push a list in between. The gates in the fakes
 * hold an action open, which lets a test look at the state before the action ends.
 */
#include "features/users/users_cubit.h"

#include "async/testing/task_result.h"
#include "features/projects/testing/project_samples.h"
#include "features/users/testing/fake_members_repository.h"
#include "features/users/testing/member_samples.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/testing/english_texts.h"
#include "utils/testing/state_log.h"
#include "utils/testing/texts_of.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::users
{
namespace
{

using test_support::FakeMembersRepository;
using test_support::member;
using test_support::RecordingFunctions;
using test_support::StateLog;

// A state other than Loaded gives an empty list, so a comparison with expected ids fails instead
// of following a null pointer.
QStringList idsOf(const UsersState &state)
{
    const auto *loaded = state.as<UsersState::Loaded>();
    return loaded ? test_support::textsOf(loaded->users, &UserInfo::id) : QStringList();
}

class UsersCubitTest : public ::testing::Test
{
protected:
    // The notices are compared as English sentences, so the texts have to be loaded before the
    // first test runs.
    static void SetUpTestSuite() { test_support::loadEnglishTexts(); }
    void SetUp() override
    {
        project.id = QStringLiteral("p");
        project.name = QStringLiteral("Night Shoot");
        // The project is filled before this line because the cubit takes its own copy and follows
        // the members from its constructor on; a later change of the fixture's project would not
        // reach it.
        cubit = std::make_unique<UsersCubit>(project, me, repository, functions);
    }
    // The test that closes the cubit itself comes through here as well, so close() has to bear a
    // second call.
    void TearDown() override { cubit->close(); }
    // The tests read the state right after this call without running the event loop, so they count
    // on the list reaching the cubit before add() returns.
    void listMembers(QList<UserInfo> list) { repository.members(QStringLiteral("p")).add(list); }

    projects::Project project;
    const UserInfo me = member("me", "Mia", "Meyer", "mia@example.com",
        { Permission::admin, Permission::download });
    const UserInfo bob = member("bob", "Bob", "Brown", "bob@example.com", { Permission::download });
    FakeMembersRepository repository;
    std::shared_ptr<RecordingFunctions> functions = std::make_shared<RecordingFunctions>();
    // Declared last and so destroyed first: the cubit keeps a reference to the repository above.
    std::unique_ptr<UsersCubit> cubit;
};

TEST_F(UsersCubitTest, StartsInitialAndFollowsTheProjectsMembersAtOnce)
{
    EXPECT_EQ(cubit->state(), UsersState::initial());
    // Exactly one entry: the constructor asks for the members once, before a list has come.
    EXPECT_EQ(repository.requested, QStringList { QStringLiteral("p") });
    EXPECT_TRUE(cubit->subscribed());
    // Attached after the checks of the initial state, so the log holds only what the two lists
    // bring.
    StateLog log(*cubit);
    listMembers({ me, bob });
    listMembers({ me });
    ASSERT_EQ(log.states.size(), 2);
    // The list came as Mia, Bob and is shown as Bob, Mia, since "B" sorts before "M".
    EXPECT_EQ(log.states[0], UsersState::loaded({ bob, me }));
    EXPECT_EQ(log.states[1], UsersState::loaded({ me }));
}

// One list as it is received and the order in which it has to be shown.
struct OrderCase {
    const char *name;
    QList<UserInfo> members;
    const char *order; // the ids, blank-separated
};

TEST_F(UsersCubitTest, MembersAreOrderedByFirstNameLastNameAndEmailByCharacterCodes)
{
    // Where two keys could be mixed up they pull in opposite directions: Adam Z has to come before
    // Zoe A, which an order by last name would turn round. Character codes explain the less usual
    // cases: "Z" is 90 and "a" is 97, so Zoe precedes anna; the accented capital E is 201, so it
    // follows the "Z" of Zora, where a sorting by language would put it near E.
    const OrderCase cases[] = {
        { "first names", { member("z", "Zoe", "A"), member("a", "Adam", "Z") }, "a z" },
        { "last names under one first name",
            { member("2", "Ann", "Young"), member("1", "Ann", "Baker") }, "1 2" },
        { "e-mail under one name",
            { member("y", "Ann", "Lee", "y@example.com"),
                member("x", "Ann", "Lee", "x@example.com") },
            "x y" },
        { "capitals before small letters",
            { member("anna", "anna", "B"), member("zoe", "Zoe", "A") }, "zoe anna" },
        { "not by locale: an accent after z",
            { member("e", "\xc3\x89mile", "A"), member("z", "Zora", "A") }, "z e" },
        { "an empty first name first",
            { member("b", "Bea", "A"), member("none", "", "Z") }, "none b" },
        { "the order received is not kept",
            { member("c", "C", ""), member("b", "B", ""), member("a", "A", "") },
            "a b c" },
    };
    // One cubit serves all the cases; each list replaces the one before it, so no members are
    // carried over into the next case.
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        listMembers(c.members);
        // No expected order is empty, so a state that is not Loaded fails the case too.
        EXPECT_EQ(idsOf(cubit->state()).join(QLatin1Char(' ')), QLatin1String(c.order));
    }
}

struct PermissionCase {
    const char *name;
    const char *userId;
    Permission permission;
    bool value;
    const char *written; // empty: refused
};

// The refusal needs both the signed-in user's own id and the "admin" permission: Mia may give up
// her download right, and Bob's "admin" may be switched either way.
TEST_F(UsersCubitTest, PermissionChangesAreWrittenExceptOnesOwnAdministratorRight)
{
    const PermissionCase cases[] = {
        { "own admin off", "me", Permission::admin, false, "" },
        { "own admin on", "me", Permission::admin, true, "" },
        { "own download off", "me", Permission::download, false, "permission p me download=false" },
        { "another's admin off", "bob", Permission::admin, false, "permission p bob admin=false" },
        { "another's admin on", "bob", Permission::admin, true, "permission p bob admin=true" },
        { "another's comments on", "bob", Permission::comments, true,
            "permission p bob comments=true" },
    };
    for (const PermissionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake keeps adding to its calls, so what the case before wrote has to go first.
        repository.calls.clear();
        listMembers({ me, bob }); // a new list lets the same notice show again
        auto task = cubit->setPermission(QLatin1String(c.userId), c.permission, c.value);
        // No gate is set, so the action runs to its end inside the call and the result can be read
        // without the event loop.
        ASSERT_TRUE(task.isReady());
        // Passes on a failure of the task, so this also shows that a refusal ends the task
        // normally.
        test_support::resultOf(task);
        // The empty text serves as the switch: it means that no call is made and that the notice
        // is shown.
        const bool refused = QLatin1String(c.written).isEmpty();
        EXPECT_EQ(repository.calls,
            refused ? QStringList() : QStringList { QLatin1String(c.written) });
        // Success shows nothing: the written document comes back through the list.
        EXPECT_EQ(cubit->state(),
            refused ? UsersState::error(QStringLiteral("Can't remove my admin permission"))
                    : UsersState::loaded({ bob, me }));
    }
}

// A state equal to the current one is not emitted again, so a repeated refusal is silent until
// another state has come between.
TEST_F(UsersCubitTest, TheSameRefusalTwiceInARowIsOneNotice)
{
    listMembers({ me, bob });
    StateLog log(*cubit);
    for (int i = 0; i < 2; ++i) {
        auto task = cubit->setPermission(QStringLiteral("me"), Permission::admin, false);
        test_support::resultOf(task);
    }
    auto removal = cubit->deleteUser(me);
    test_support::resultOf(removal);
    auto again = cubit->deleteUser(me);
    test_support::resultOf(again);
    listMembers({ me, bob });
    auto after = cubit->deleteUser(me);
    test_support::resultOf(after);
    const UsersState admin = UsersState::error(QStringLiteral("Can't remove my admin permission"));
    const UsersState self = UsersState::error(QStringLiteral("Can't delete current user"));
    // Five refusals and one list give four states: the second "admin" refusal and the second
    // removal equal the state before them and drop out, while the third removal follows a list and
    // shows again.
    EXPECT_EQ(log.states, (QList<UsersState> { admin, self, UsersState::loaded({ bob, me }), self }));
    EXPECT_TRUE(repository.calls.isEmpty());
}

// The wording of a failure does not make it a refusal: although this one reads
// "permission-denied", it goes to the caller through the task and the page keeps its list.
TEST_F(UsersCubitTest, AFailedPermissionWriteFailsTheTaskAndShowsNothing)
{
    listMembers({ me, bob });
    repository.failure = QStringLiteral("permission-denied");
    auto task = cubit->setPermission(QStringLiteral("bob"), Permission::download, false);
    ASSERT_TRUE(task.isReady());
    EXPECT_THROW(test_support::resultOf(task), std::runtime_error);
    EXPECT_EQ(cubit->state(), UsersState::loaded({ bob, me }));
}

TEST_F(UsersCubitTest, RemovingAMemberShowsTheNoticeOnceTheDocumentIsGone)
{
    listMembers({ me, bob });
    test_support::ProjectsGate gate;
    // With the gate set, the fake notes the call and then waits, which holds the removal between
    // its start and its end.
    repository.gate = &gate;
    auto task = cubit->deleteUser(bob);
    EXPECT_EQ(repository.calls, QStringList { QStringLiteral("remove p bob") });
    // The list is still shown here: the notice must not claim a removal that has not been carried
    // out yet.
    EXPECT_EQ(cubit->state(), UsersState::loaded({ bob, me }));
    gate.open();
    test_support::drain(task);
    ASSERT_TRUE(task.isReady());
    test_support::resultOf(task);
    EXPECT_EQ(cubit->state(),
        UsersState::message(QStringLiteral("Bob Brown has been removed from the project.")));
    // The notice stands only until the next list, which replaces it as the state.
    listMembers({ me });
    EXPECT_EQ(cubit->state(), UsersState::loaded({ me }));
}

TEST_F(UsersCubitTest, RemovingOneselfIsRefusedAndAFailedRemovalFailsWithoutNotice)
{
    listMembers({ me, bob });
    auto self = cubit->deleteUser(me);
    test_support::resultOf(self);
    EXPECT_EQ(cubit->state(), UsersState::error(QStringLiteral("Can't delete current user")));
    // The refusal comes before the repository is asked, not as an answer from it.
    EXPECT_TRUE(repository.calls.isEmpty());

    // Brings the state back from the notice to a list, so that the last check can show that the
    // failed removal left it alone.
    listMembers({ me, bob });
    repository.failure = QStringLiteral("unavailable");
    auto failed = cubit->deleteUser(bob);
    ASSERT_TRUE(failed.isReady());
    EXPECT_THROW(test_support::resultOf(failed), std::runtime_error);
    EXPECT_EQ(cubit->state(), UsersState::loaded({ bob, me }));
}

struct InviteCase {
    const char *name;
    UserInfo member;
    // The value expected under "admin" in the permissions that are sent.
    bool admin;
};

TEST_F(UsersCubitTest, TheInvitationAgainSendsTheNamesTheAddressAndOnlyTheAdministratorRight)
{
    const InviteCase cases[] = {
        { "an administrator", member("ann", "Ann", "Lee", "ann@example.com",
                                  { Permission::download, Permission::admin, Permission::comments }),
            true },
        { "a member with other rights", bob, false },
        { "a member without any", member("cy", "Cy", "Day", "cy@example.com", {}), false },
    };
    for (const InviteCase &c : cases) {
        SCOPED_TRACE(c.name);
        functions->calls.clear();
        auto task = cubit->reInviteUser(c.member);
        ASSERT_TRUE(task.isReady());
        test_support::resultOf(task);
        ASSERT_EQ(functions->calls.size(), 1);
        EXPECT_EQ(functions->calls[0].first, QStringLiteral("invite_user"));
        // The whole map is compared, so one key too many fails the case. Ann holds three rights
        // and only "admin" = true is sent; Bob has download and Cy has nothing, and for both
        // "admin" = false is sent rather than left out.
        const QVariantMap expected { { QStringLiteral("userInfo"),
                                         QVariantMap { { QStringLiteral("firstName"),
                                                           c.member.firstName },
                                             { QStringLiteral("lastName"), c.member.lastName },
                                             { QStringLiteral("email"), c.member.email },
                                             { QStringLiteral("permissions"),
                                                 QVariantMap { { QStringLiteral("admin"),
                                                     c.admin } } } } },
            { QStringLiteral("projectId"), QStringLiteral("p") },
            { QStringLiteral("projectName"), QStringLiteral("Night Shoot") },
            { QStringLiteral("projectDemo"), false } };
        EXPECT_EQ(functions->calls[0].second, expected);
        EXPECT_EQ(cubit->state(),
            UsersState::message(QStringLiteral("Sending invite to ") + c.member.email));
    }
}

TEST_F(UsersCubitTest, AFailedInvitationIsLoggedAndShownAsANotice)
{
    // Has to exist before the invitation starts, or the warning would go unrecorded.
    test_support::ScopedLogRecorder log;
    listMembers({ me, bob });
    functions->failure = QStringLiteral("no such project");
    test_support::ProjectsGate gate;
    functions->gate = &gate;
    auto task = cubit->reInviteUser(bob);
    // Nothing is announced while the call is under way; the notice waits for its outcome.
    EXPECT_EQ(cubit->state(), UsersState::loaded({ bob, me }));
    gate.open();
    test_support::drain(task);
    ASSERT_TRUE(task.isReady());
    // Unlike a failed permission write or removal, this failure stops in the cubit: the log and
    // the notice are all that is left of it.
    EXPECT_NO_THROW(test_support::resultOf(task));
    EXPECT_EQ(cubit->state(), UsersState::error(QStringLiteral("Could not invite user")));
    const QStringList warnings
        = log->messages(QStringLiteral("UsersCubit"), logging::Level::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // Only the start and the reason are fixed, which leaves the exception's wording between them
    // free.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Invite error: ")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("no such project")));
}

TEST_F(UsersCubitTest, CloseEndsTheListAndActionsEndingAfterItEmitNothing)
{
    listMembers({ me, bob });
    test_support::ProjectsGate gate;
    repository.gate = &gate;
    auto removal = cubit->deleteUser(bob);
    // Closes the cubit while the removal waits at its gate, so the action ends on a cubit that may
    // emit no more.
    cubit->close();
    EXPECT_FALSE(cubit->subscribed());
    EXPECT_FALSE(repository.members(QStringLiteral("p")).hasListener());
    gate.open();
    test_support::drain(removal);
    test_support::resultOf(removal);
    listMembers({ me });
    // Neither the notice of the removal nor the later list has come through: the state is the last
    // one from before close().
    EXPECT_EQ(cubit->state(), UsersState::loaded({ bob, me }));
}

TEST(UsersStateTest, TextForms)
{
    UserInfo u;
    u.id = QStringLiteral("u");
    EXPECT_EQ(UsersState::initial().toString(), QStringLiteral("UsersState.initial()"));
    EXPECT_EQ(UsersState::loaded({ u }).toString(),
        QStringLiteral("UsersState.loaded(users: [") + u.toString() + QStringLiteral("])"));
    EXPECT_EQ(UsersState::error(QStringLiteral("x")).toString(),
        QStringLiteral("UsersState.error(message: x)"));
    EXPECT_EQ(UsersState::message(QStringLiteral("y")).toString(),
        QStringLiteral("UsersState.message(message: y)"));
    // The kind counts as well as the text. Were the two equal, a message following an error with
    // the same words would be dropped as a repetition.
    EXPECT_NE(UsersState::error(QStringLiteral("x")), UsersState::message(QStringLiteral("x")));
}

} // namespace
} // namespace kestrane::users
