/*
 * Checks the comments cubit without a store: the tests push lists and errors through a fake
 * repository's stream, call the cubit, and look at its state and at what it handed to the
 * repository. A fake clock supplies the comments' times. Stored changes do not flow back by
 * themselves in these tests, so a test that needs the resulting list adds it by hand.
 */
#include "features/bins/comments_cubit.h"

#include "features/bins/testing/fake_bins_repository.h"
#include "features/bins/testing/fake_comments_repository.h"

#include "async/testing/recorder.h"
#include "firebase/firestore/firestore_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrane::bins
{
namespace
{

using test_support::FakeCommentsRepository;
using test_support::sampleClip;
using test_support::sampleComment;

// The repository and the clock are declared before the cubit and so are destroyed after it. The
// cubit keeps a reference to one and a pointer to the other, and closes its subscription in its
// destructor.
class CommentsCubitTest : public ::testing::Test
{
protected:
    CommentsCubitTest()
    {
        // The user is filled in before the cubit is made, because the cubit keeps its own copy.
        user.id = QStringLiteral("u1");
        user.firstName = QStringLiteral("Ann");
        user.lastName = QStringLiteral("Lee");
        user.email = QStringLiteral("ann@example.com");
        user.avatar = QStringLiteral("https://avatar.test/ann");
        cubit
            = std::make_unique<CommentsCubit>(clip, repository, QStringLiteral("p1"), user, &clock);
    }

    const MovieClip clip = sampleClip(QStringLiteral("a"), QStringLiteral("A001"));
    FakeCommentsRepository repository;
    users::UserInfo user;
    async::FakeClock clock;
    std::unique_ptr<CommentsCubit> cubit;
    const Comment mine
        = sampleComment(QStringLiteral("k1"), QStringLiteral("u1"), QStringLiteral("Good"));
    const Comment theirs
        = sampleComment(QStringLiteral("k2"), QStringLiteral("u2"), QStringLiteral("Meh"));
};

TEST_F(CommentsCubitTest, FollowsTheClipsCommentsLive)
{
    // Already asked although no test code called the cubit: the constructor subscribes. The entry
    // names project, bin and clip.
    EXPECT_EQ(repository.asked, QStringList { QStringLiteral("p1 b1 a") });
    EXPECT_EQ(cubit->state(), CommentsState::initial());
    repository.comments.add({ mine });
    EXPECT_EQ(cubit->state(), CommentsState::loaded({ mine }));
    repository.comments.add({ mine, theirs });
    EXPECT_EQ(cubit->state(), CommentsState::loaded({ mine, theirs }));
    cubit->close();
    EXPECT_FALSE(repository.comments.hasListener());
}

// A bin that is no longer shared refuses its comments' list: the comments shown stay and nothing
// reaches the handler of uncaught errors; any other failure of the list still does.
TEST_F(CommentsCubitTest, ARefusedListKeepsTheCommentsShownAndIsNoUncaughtError)
{
    // Has to exist before the errors are sent, so that it can catch what the cubit reports.
    test_support::UncaughtErrors uncaught;
    repository.comments.add({ mine });
    repository.comments.addError(std::make_exception_ptr(firebase::FirestoreException(
        firebase::FirestoreException::Code::PermissionDenied, QStringLiteral("no reader"))));
    EXPECT_EQ(cubit->state(), CommentsState::loaded({ mine }));
    EXPECT_TRUE(uncaught.texts().empty());
    // Not a refusal, so it is reported. It arrives after the refused event, which shows that the
    // cubit keeps listening after an error.
    repository.comments.addError(std::make_exception_ptr(std::runtime_error("broken list")));
    EXPECT_EQ(uncaught.texts().size(), 1u);
}

TEST_F(CommentsCubitTest, AddsANewCommentWithTheUsersFieldsAndLocalTime)
{
    // Leaves the initial state with an empty list, so the last check can show that adding changes
    // nothing.
    repository.comments.add({});
    QCoro::waitFor(cubit->addOrEdit(QString()));
    ASSERT_EQ(repository.calls, QStringList { QStringLiteral("add") });
    const Comment &added = repository.written.first();
    // The cubit sends a new comment without an id; giving one is left to the repository.
    EXPECT_FALSE(added.id);
    EXPECT_EQ(added.clipId, u"a");
    EXPECT_EQ(added.binId, u"b1");
    EXPECT_EQ(added.userId, u"u1");
    EXPECT_EQ(added.email, u"ann@example.com");
    EXPECT_EQ(added.avatar, u"https://avatar.test/ann");
    EXPECT_EQ(added.text, QString()) << "an empty text is sent as it is";
    EXPECT_FALSE(added.createdAt.isUtc());
    // The cubit reads the clock once and uses that time for both fields.
    EXPECT_EQ(added.createdAt, added.updatedAt);
    // A new comment is not put into the state by the cubit; it appears when the live list brings
    // it.
    EXPECT_EQ(cubit->state(), CommentsState::loaded({})) << "no state of its own";
}

TEST_F(CommentsCubitTest, EditingChangesThatCommentAndTheNextListEndsIt)
{
    repository.comments.add({ mine, theirs });
    cubit->editComment(mine);
    EXPECT_EQ(cubit->state(), CommentsState::editing({ mine, theirs }, mine));
    // The cubit reads the clock when the text is sent, so the edit is stamped with the advanced
    // time while createdAt stays.
    clock.advance(std::chrono::seconds(90));
    QCoro::waitFor(cubit->addOrEdit(QStringLiteral("Better")));
    ASSERT_EQ(repository.calls, QStringList { QStringLiteral("update") });
    const Comment &changed = repository.written.first();
    EXPECT_EQ(changed.id, mine.id);
    EXPECT_EQ(changed.text, u"Better");
    EXPECT_EQ(changed.createdAt, mine.createdAt);
    EXPECT_NE(changed.updatedAt, mine.updatedAt);
    // The successful update has already ended the editing, with the old list still shown; this
    // list brings the new text.
    repository.comments.add({ changed, theirs });
    EXPECT_EQ(cubit->state(), CommentsState::loaded({ changed, theirs }));
}

TEST_F(CommentsCubitTest, AListArrivingWhileEditingKeepsTheEditWhenTheCommentStays)
{
    repository.comments.add({ mine });
    cubit->editComment(mine);
    const Comment arrived
        = sampleComment(QStringLiteral("k3"), QStringLiteral("u2"), QStringLiteral("New"));
    // k1 is still in the list, so the state stays in editing but takes over the longer list.
    repository.comments.add({ mine, arrived });
    ASSERT_TRUE(cubit->state().is<CommentsState::Editing>());
    EXPECT_EQ(*cubit->state().edited(), mine);
    EXPECT_EQ(cubit->state().comments().size(), 2);
    // Still an update of k1, not an add, because the arriving list kept the editing. Its success
    // then ends the editing.
    QCoro::waitFor(cubit->addOrEdit(QStringLiteral("Kept")));
    EXPECT_EQ(repository.calls, QStringList { QStringLiteral("update") });

    // The edited comment went (deleted elsewhere): the editing ends; sending stores a new one.
    repository.comments.add({ arrived });
    EXPECT_EQ(cubit->state(), CommentsState::loaded({ arrived }));
    QCoro::waitFor(cubit->addOrEdit(QStringLiteral("Kept")));
    EXPECT_EQ(repository.calls.last(), u"add");
}

TEST_F(CommentsCubitTest, DeletesAndReportsFailures)
{
    repository.comments.add({ mine });
    QCoro::waitFor(cubit->deleteComment(mine));
    EXPECT_EQ(repository.calls, QStringList { QStringLiteral("delete") });
    EXPECT_EQ(repository.written.first(), mine);
    repository.fail = true;
    // No comment is being edited, so this takes the add path. The cubit catches nothing there, and
    // the failure reaches whoever awaits the task.
    EXPECT_TRUE(test_support::failureOf(cubit->addOrEdit(QStringLiteral("x"))));
}

TEST(CommentsStateTest, TextForms)
{
    const Comment c
        = sampleComment(QStringLiteral("k1"), QStringLiteral("u1"), QStringLiteral("Hi"));
    EXPECT_EQ(CommentsState::initial().toString(), u"CommentsState.initial()");
    EXPECT_EQ(CommentsState::loaded({}).toString(), u"CommentsState.loaded(comments: [])");
    // The comment's own text appears twice, once inside the list and once as the edited comment.
    EXPECT_EQ(CommentsState::editing({ c }, c).toString(),
        QStringLiteral("CommentsState.editing(comments: [") + c.toString()
            + QStringLiteral("], comment: ") + c.toString() + QLatin1Char(')'));
    // Shows that the list's content enters the hash, not just the kind of state.
    EXPECT_NE(qHash(CommentsState::loaded({ c })), qHash(CommentsState::loaded({})));
}

} // namespace
} // namespace kestrane::bins
