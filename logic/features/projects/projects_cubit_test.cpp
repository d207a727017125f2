/*
 * Drives the cubit with a real user object and a fake repository, whose lists are fed by hand and
 * whose calls can be held back or made to fail. The first tests cover which user's list is
 * followed and when, the next ones the four operations with their success, cloud failure and
 * programming error. The last two check the text, equality and hash of the states without a cubit.
 */
#include "features/projects/projects_cubit.h"

#include "async/testing/task_result.h"
#include "async/uncaught_error.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "utils/testing/state_log.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::projects
{
namespace
{

using test_support::FakeProjectsRepository;
using test_support::sampleProject;
using test_support::StateLog;

// The first name can be varied while the id stays the same, which gives a changed record of the
// same user.
users::UserInfo user(const QString &id, const QString &firstName = QStringLiteral("Ada"))
{
    users::UserInfo u;
    u.id = id;
    u.firstName = firstName;
    return u;
}

// The user object and the repository are members, so they outlive the cubit that each test creates
// locally and that holds references to both.
class ProjectsCubitTest : public ::testing::Test
{
protected:
    change_notifiers::CurrentUser currentUser;
    FakeProjectsRepository repository;
    const Project p1
        = sampleProject(QStringLiteral("p1"), QStringLiteral("Alpha"), { QStringLiteral("u1") });
    const Project p2 = sampleProject(QStringLiteral("p2"), QStringLiteral("Beta"),
        { QStringLiteral("u2") }, { QStringLiteral("u1"), QStringLiteral("u2") });
};

TEST_F(ProjectsCubitTest, SignedInAtConstructionLoadsAndEveryListBecomesLoadSuccess)
{
    currentUser.setValue(user(QStringLiteral("u1")));
    ProjectsCubit cubit(currentUser, repository);
    // The state is set inside the constructor, before anybody can listen, so it is read directly
    // and not from a log.
    EXPECT_EQ(cubit.state(), ProjectsState::loadInProgress());
    EXPECT_EQ(repository.requested, QStringList { QStringLiteral("u1") });

    // Created after the cubit, so loadInProgress is not recorded and exactly the two lists are
    // expected.
    StateLog log(cubit);
    repository.lists(QStringLiteral("u1")).add({ p1, p2 });
    // An empty list is still a successful load and must not look like the initial or loading
    // state.
    repository.lists(QStringLiteral("u1")).add({}); // a user without projects
    ASSERT_EQ(log.states.size(), 2);
    EXPECT_EQ(log.states[0], ProjectsState::loadSuccess({ p1, p2 }));
    EXPECT_EQ(log.states[1], ProjectsState::loadSuccess({}));
    cubit.close();
}

// An empty user id must lead to no request at all, not to a request for the user with an empty id.
TEST_F(ProjectsCubitTest, NobodySignedInStaysInitialWithoutAList)
{
    ProjectsCubit cubit(currentUser, repository);
    EXPECT_EQ(cubit.state(), ProjectsState::initial());
    EXPECT_TRUE(repository.requested.isEmpty());
    EXPECT_FALSE(cubit.subscribed());
    cubit.close();
}

// Signing out ends the subscription but leaves the last state, while signing in as somebody else
// starts again from loadInProgress.
TEST_F(ProjectsCubitTest, SignOutKeepsTheListAndSignInAsAnotherUserLoadsAgain)
{
    currentUser.setValue(user(QStringLiteral("u1")));
    ProjectsCubit cubit(currentUser, repository);
    repository.lists(QStringLiteral("u1")).add({ p1 });

    // A default user record has an empty id, which is how the cubit recognises that nobody is
    // signed in.
    currentUser.setValue(users::UserInfo {});
    EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ p1 }));
    EXPECT_EQ(repository.liveLists(), 0);
    repository.lists(QStringLiteral("u1")).add({ p2 }); // the former user's list is not followed
    EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ p1 }));

    // Started only now, so the log holds just what the second sign-in causes.
    StateLog log(cubit);
    currentUser.setValue(user(QStringLiteral("u2")));
    repository.lists(QStringLiteral("u2")).add({ p2 });
    ASSERT_EQ(log.states.size(), 2);
    EXPECT_EQ(log.states[0], ProjectsState::loadInProgress());
    EXPECT_EQ(log.states[1], ProjectsState::loadSuccess({ p2 }));
    cubit.close();
}

// Three sign-ins follow each other with no list delivered between them. Each one must cancel the
// subscription before it, or a late list of u1 or u2 would replace that of u3.
TEST_F(ProjectsCubitTest, QuickUserChangesLeaveOnlyTheLatestListLive)
{
    ProjectsCubit cubit(currentUser, repository);
    currentUser.setValue(user(QStringLiteral("u1")));
    currentUser.setValue(user(QStringLiteral("u2")));
    currentUser.setValue(user(QStringLiteral("u3")));
    EXPECT_EQ(repository.liveLists(), 1);
    EXPECT_TRUE(repository.listened(QStringLiteral("u3")));

    // Both belong to users who are no longer current, so the state has to stay at loadInProgress
    // until u3's list arrives.
    repository.lists(QStringLiteral("u1")).add({ p1 });
    repository.lists(QStringLiteral("u2")).add({ p2 });
    EXPECT_EQ(cubit.state(), ProjectsState::loadInProgress());
    repository.lists(QStringLiteral("u3")).add({ p2, p1 });
    EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ p2, p1 }));
    cubit.close();
}

// The id stays u1 and only the first name changes. The cubit does not compare ids, so it cancels,
// asks again and shows loading once more.
TEST_F(ProjectsCubitTest, AChangedRecordOfTheSameUserSubscribesAfresh)
{
    currentUser.setValue(user(QStringLiteral("u1")));
    ProjectsCubit cubit(currentUser, repository);
    repository.lists(QStringLiteral("u1")).add({ p1 });

    StateLog log(cubit);
    currentUser.setValue(user(QStringLiteral("u1"), QStringLiteral("Grace")));
    // Two requests but one live list: the earlier subscription has ended and has not been left
    // running beside the new one.
    EXPECT_EQ(repository.requested.size(), 2);
    EXPECT_EQ(repository.liveLists(), 1);
    repository.lists(QStringLiteral("u1")).add({ p1 });
    ASSERT_EQ(log.states.size(), 2);
    EXPECT_EQ(log.states[0], ProjectsState::loadInProgress());
    EXPECT_EQ(log.states[1], ProjectsState::loadSuccess({ p1 }));
    cubit.close();
}

TEST_F(ProjectsCubitTest, CloseEndsTheListAndTheFollowing)
{
    currentUser.setValue(user(QStringLiteral("u1")));
    ProjectsCubit cubit(currentUser, repository);
    cubit.close();
    EXPECT_EQ(repository.liveLists(), 0);
    // A user change after close must not reach the repository, so the number of requests stays at
    // the one made at construction.
    currentUser.setValue(user(QStringLiteral("u2")));
    EXPECT_EQ(repository.requested.size(), 1);
    // The state can still be read after close and keeps its last value.
    EXPECT_EQ(cubit.state(), ProjectsState::loadInProgress());
}

// One row for each operation, so that success and failure are tested the same way for all four:
// how to start it, the name the fake records, the state on success and the beginning of the log
// line.
struct OperationCase {
    const char *name;
    std::function<QCoro::Task<void>(ProjectsCubit &, Project)> run;
    const char *call;
    std::function<ProjectsState(Project)> success;
    const char *failurePrefix;
};

// The method remove appears as delete in the recorded call, the state and the log text, so the
// last row mixes both words.
const OperationCase kOperations[] = {
    { "archive", [](ProjectsCubit &c, Project p) { return c.archive(std::move(p)); }, "archive",
        &ProjectsState::projectArchived, "Could not archive project: " },
    { "restore", [](ProjectsCubit &c, Project p) { return c.restore(std::move(p)); }, "restore",
        &ProjectsState::projectRestored, "Could not restore project: " },
    { "leave", [](ProjectsCubit &c, Project p) { return c.leave(std::move(p)); }, "leave",
        &ProjectsState::projectLeft, "Could not leave project: " },
    { "delete", [](ProjectsCubit &c, Project p) { return c.remove(std::move(p)); }, "delete",
        &ProjectsState::projectDeleted, "Could not delete project: " },
};

// The gate holds the repository call open, which makes the moment between the call and its
// completion visible.
TEST_F(ProjectsCubitTest, OperationsEmitTheirSuccessWithTheProjectAsGivenAfterTheCloudCall)
{
    for (const OperationCase &c : kOperations) {
        SCOPED_TRACE(c.name);
        // Each round has its own repository, so calls and lists from the previous operation cannot
        // satisfy its checks. It is declared before the cubit and therefore destroyed after it.
        FakeProjectsRepository repo;
        test_support::ProjectsGate gate;
        repo.gate = &gate;
        currentUser.setValue(user(QStringLiteral("u1")));
        ProjectsCubit cubit(currentUser, repo);
        repo.lists(QStringLiteral("u1")).add({ p1 });

        auto task = c.run(cubit, p1);
        // The call is recorded before the gate opens, because the coroutine runs at once up to its
        // first suspension.
        EXPECT_EQ(repo.calls, QStringList { QLatin1String(c.call) + QStringLiteral(" p1") });
        EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ p1 })); // not before the call ends
        gate.open();
        test_support::drain(task);
        ASSERT_TRUE(task.isReady());
        test_support::resultOf(task);
        // The project as it was passed in, even when the list has changed meanwhile.
        EXPECT_EQ(cubit.state(), c.success(p1));
        Project changed = p1;
        // Only the live list brings the changed project into the state. Until it does, the success
        // state carries the project as it was when the operation began, here without a deletion
        // date.
        changed.deletedOn = utils::DateTime::utc(2025, 1, 1);
        repo.lists(QStringLiteral("u1")).add({ changed });
        EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ changed }));
        cubit.close();
    }
}

// A refused call must leave the state alone, so a page that shows the list keeps showing it.
TEST_F(ProjectsCubitTest, AFailedCloudCallIsLoggedAndEmitsNothing)
{
    for (const OperationCase &c : kOperations) {
        SCOPED_TRACE(c.name);
        test_support::ScopedLogRecorder log;
        FakeProjectsRepository repo;
        repo.failure = QStringLiteral("refused by the server");
        currentUser.setValue(user(QStringLiteral("u1")));
        ProjectsCubit cubit(currentUser, repo);
        repo.lists(QStringLiteral("u1")).add({ p1 });

        auto task = c.run(cubit, p1);
        // Without a gate the fake fails before anything suspends, so the task is finished on
        // return and needs no event loop.
        ASSERT_TRUE(task.isReady());
        // The failure ends in the log and not in the task: the caller sees a normal completion and
        // cannot tell from it that the change failed.
        EXPECT_NO_THROW(test_support::resultOf(task));
        EXPECT_EQ(cubit.state(), ProjectsState::loadSuccess({ p1 }));
        // Exactly one severe entry is expected, made of the operation's own prefix and the text of
        // the error.
        EXPECT_EQ(log->messages(QStringLiteral("ProjectsCubit"), logging::Level::Severe),
            QStringList {
                QLatin1String(c.failurePrefix) + QStringLiteral("refused by the server") });
        cubit.close();
    }
}

// A std::logic_error must not be treated like a refusal by the cloud. It is stored in the task and
// thrown again when the result is taken. One operation is enough, since all four share the same
// handling.
TEST_F(ProjectsCubitTest, AProgrammingErrorReachesTheCaller)
{
    repository.throwLogicError = true;
    currentUser.setValue(user(QStringLiteral("u1")));
    ProjectsCubit cubit(currentUser, repository);
    auto task = cubit.leave(p1);
    ASSERT_TRUE(task.isReady());
    EXPECT_THROW(test_support::resultOf(task), std::logic_error);
    cubit.close();
}

TEST(ProjectsStateTest, TextFormsNameTheStateAndItsFields)
{
    // The project's text is taken from the project itself, so this test depends only on what the
    // state adds around it.
    Project p = Project::empty();
    p.id = QStringLiteral("p1");
    const QString pt = p.toString();
    const struct {
        ProjectsState state;
        QString text;
    } cases[] = {
        { ProjectsState::initial(), QStringLiteral("ProjectsState.initial()") },
        { ProjectsState::loadInProgress(), QStringLiteral("ProjectsState.loadInProgress()") },
        { ProjectsState::loadSuccess({}),
            QStringLiteral("ProjectsState.loadSuccess(projects: [])") },
        { ProjectsState::loadSuccess({ p, p }),
            QStringLiteral("ProjectsState.loadSuccess(projects: [") + pt + QStringLiteral(", ") + pt
                + QStringLiteral("])") },
        { ProjectsState::projectArchived(p),
            QStringLiteral("ProjectsState.projectArchived(project: ") + pt + QStringLiteral(")") },
        { ProjectsState::projectDeleted(p),
            QStringLiteral("ProjectsState.projectDeleted(project: ") + pt + QStringLiteral(")") },
        { ProjectsState::projectLeft(p),
            QStringLiteral("ProjectsState.projectLeft(project: ") + pt + QStringLiteral(")") },
        { ProjectsState::projectRestored(p),
            QStringLiteral("ProjectsState.projectRestored(project: ") + pt + QStringLiteral(")") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.state.toString(), c.text);
}

// Equality depends on the named state as well as on its content, and the order of a list is part
// of that content.
TEST(ProjectsStateTest, EqualityAndHashFollowTheNamedStateAndTheFieldsInOrder)
{
    const Project a = sampleProject(QStringLiteral("a"), QStringLiteral("A"));
    const Project b = sampleProject(QStringLiteral("b"), QStringLiteral("B"));
    EXPECT_EQ(ProjectsState::loadSuccess({ a, b }), ProjectsState::loadSuccess({ a, b }));
    EXPECT_EQ(
        qHash(ProjectsState::loadSuccess({ a, b })), qHash(ProjectsState::loadSuccess({ a, b })));
    EXPECT_NE(ProjectsState::loadSuccess({ a, b }), ProjectsState::loadSuccess({ b, a }));
    // Both hold the same project, so only the named state can tell them apart, in the comparison
    // and in the hash.
    EXPECT_NE(ProjectsState::projectArchived(a), ProjectsState::projectRestored(a));
    EXPECT_NE(qHash(ProjectsState::projectArchived(a)), qHash(ProjectsState::projectRestored(a)));
    EXPECT_NE(ProjectsState::projectLeft(a), ProjectsState::projectLeft(b));

    // maybeWhen runs the handler whose parameter type matches the state and otherwise the last
    // one, which takes no argument. An archived project therefore gives its id, and loadInProgress
    // gives other.
    const auto name = [](const ProjectsState &s) {
        return s.maybeWhen<QString>(
            [](const ProjectsState::ArchiveSuccess &x) { return x.project.id; },
            [] { return QStringLiteral("other"); });
    };
    EXPECT_EQ(name(ProjectsState::projectArchived(a)), QStringLiteral("a"));
    EXPECT_EQ(name(ProjectsState::loadInProgress()), QStringLiteral("other"));
}

} // namespace
} // namespace kestrane::projects
