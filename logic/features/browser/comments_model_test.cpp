/*
 * Runs CommentsModel against a fake database and checks its rows, its signals and the writes that
 * reach the fake. A test pushes whole lists through the fake's feed for the clip's name, calls
 * save(), startEdit() or remove(), and lets the event loop run before it reads commentWrites or
 * deletions. Failures come from failWrites, or from a gate that holds a write open until the test
 * opens or fails it. The fixture holds the fake, the clock and the messenger that the models point
 * to; a model is a local of its test body, so it is destroyed before them.
 */
#include "features/browser/comments_model.h"

#include "features/authentication/scaffold_messenger.h"
#include "features/browser/testing/fake_review_repositories.h"

#include "async/clock.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using test_support::FakeReviewDatabase;

// The user string serves three times: "me" gives the user id "me", the first name "ME" and the
// start of the email address. The last name stays unset, and the expected author texts read "ME "
// with a space at the end.
Comment comment(const char *id, const char *user, int day, const char *text)
{
    CommentFields f;
    f.id = QString::fromLatin1(id);
    f.userId = QString::fromLatin1(user);
    f.firstName = QString::fromLatin1(user).toUpper();
    f.email = QString::fromLatin1(user) + QStringLiteral("@example.com");
    // Day 0 stands for a comment without a date, which belongs after the dated ones.
    if (day > 0)
        f.date = utils::DateTime::utc(2024, 5, day, 12);
    f.text = QString::fromLatin1(text);
    return Comment(std::move(f));
}

class CommentsTest : public ::testing::Test
{
protected:
    CommentsTest()
    {
        me.id = QStringLiteral("me");
        me.firstName = QStringLiteral("Mia");
        me.lastName = QStringLiteral("Meyer");
        me.email = QStringLiteral("mia@example.com");
        clip.name = QStringLiteral("A001C003");
        clip.description = QStringLiteral("Scene 12, take 3");
        clip.note = QStringLiteral("Good take");
    }
    // The user is read from the fixture through a callback, while the time is fixed so that the
    // date of a saved comment can be compared exactly. The tester stays in the fixture to watch
    // the model through the whole test, and in Fatal mode a break of the item model's rules ends
    // the run.
    std::unique_ptr<CommentsModel> make(bool notes)
    {
        CommentsModel::Sources s;
        s.database = &database;
        s.projectId = QStringLiteral("p1");
        s.user = [this] { return me; };
        s.nowUtc = [] { return utils::DateTime::utc(2024, 6, 1, 9); };
        s.showNotes = notes;
        s.messenger = &messenger;
        auto model = std::make_unique<CommentsModel>(s, clip);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }
    // One string per row, in the model's order: an own comment "two" by "ME " becomes "ME
    // |two|own", and a row that is not one's own lacks the last part.
    QStringList rows(const CommentsModel &model)
    {
        QStringList list;
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex at = model.index(i);
            list.append(model.data(at, CommentsModel::AuthorRole).toString() + u'|'
                + model.data(at, CommentsModel::TextRole).toString()
                + (model.data(at, CommentsModel::OwnRole).toBool() ? QStringLiteral("|own")
                                                                   : QString()));
        }
        return list;
    }
    // Handles the events that are pending and does not wait for later ones, so a write held by a
    // gate is still under way afterwards.
    void drain() { QCoreApplication::processEvents(); }

    users::UserInfo me;
    ClipWithDetails clip;
    FakeReviewDatabase database;
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CommentsTest, NotesForMetadataHoldersThenCommentsByDate)
{
    auto model = make(true);
    // The list arrives as 3 May, 2 May, undated, so the expected order c1, c2, c3 can only come
    // from the model's own sorting.
    database.commentsOf(clip.name).add({ comment("c2", "other", 3, "later"),
        comment("c1", "me", 2, "earlier"), comment("c3", "other", 0, "undated") });
    EXPECT_EQ(rows(*model),
        (QStringList { QStringLiteral("Script Supervisor |Scene 12, take 3"),
            QStringLiteral("Video Assistant |Good take"), QStringLiteral("ME |earlier|own"),
            QStringLiteral("OTHER |later"), QStringLiteral("OTHER |undated") }));
    // Another user's comment offers neither edit nor delete; the notes carry no id.
    EXPECT_EQ(model->data(model->index(0), CommentsModel::CommentIdRole).toString(), QString());
}

TEST_F(CommentsTest, NoNotesWithoutMetadata)
{
    auto model = make(false);
    database.commentsOf(clip.name).add({ comment("c1", "other", 2, "hello") });
    EXPECT_EQ(rows(*model), QStringList { QStringLiteral("OTHER |hello") });
}

TEST_F(CommentsTest, ListChangesArePreciseRows)
{
    auto model = make(false);
    auto &feed = database.commentsOf(clip.name);
    feed.add({ comment("a", "me", 1, "one"), comment("b", "me", 2, "two") });
    // The spies start after the first list, so they count only what the later lists cause.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // "a" edited (a new date puts it last), "c" added, "b" kept.
    feed.add({ comment("b", "me", 2, "two"), comment("a", "me", 4, "one, edited"),
        comment("c", "me", 3, "three") });
    EXPECT_EQ(rows(*model),
        (QStringList { QStringLiteral("ME |two|own"), QStringLiteral("ME |three|own"),
            QStringLiteral("ME |one, edited|own") }));
    // By date the rows go from a, b to b, c, a: "c" is the one insertion, "a" has to move, and its
    // new text is the one data change. A reset would also give the right rows, which is why it is
    // counted separately.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_GE(moved.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    // The rows are now b, c, a and only "c" stays. "b" and "a" are not neighbours, so they leave
    // in two separate removals.
    feed.add({ comment("c", "me", 3, "three") });
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(rows(*model), QStringList { QStringLiteral("ME |three|own") });
}

TEST_F(CommentsTest, SaveNewEditAndBlanks)
{
    auto model = make(false);
    database.commentsOf(clip.name).add({ comment("c1", "me", 2, "first") });
    QSignalSpy saved(model.get(), &CommentsModel::saved);
    // Trimming leaves nothing of this text, so neither a write nor saved() may follow.
    model->save(QStringLiteral("   \n "));
    drain();
    EXPECT_TRUE(database.commentWrites.empty());
    EXPECT_EQ(saved.size(), 0);

    model->save(QStringLiteral("  new one  "));
    drain();
    ASSERT_EQ(database.commentWrites.size(), 1u);
    const auto &created = database.commentWrites.back();
    // A write without a comment id creates a comment; the edit further down carries "c1" instead.
    EXPECT_FALSE(created.commentId.has_value());
    EXPECT_EQ(created.comment.text(), QStringLiteral("new one"));
    EXPECT_EQ(created.comment.userId(), QStringLiteral("me"));
    EXPECT_EQ(created.comment.lastName(), QStringLiteral("Meyer"));
    // The date comes from the fixture's nowUtc, not from the system's time.
    EXPECT_EQ(created.comment.date(), utils::DateTime::utc(2024, 6, 1, 9));
    EXPECT_EQ(saved.size(), 1);

    EXPECT_EQ(model->startEdit(QStringLiteral("c1")), QStringLiteral("first"));
    EXPECT_EQ(model->editedId(), QStringLiteral("c1"));
    model->save(QStringLiteral("first, better"));
    drain();
    ASSERT_EQ(database.commentWrites.size(), 2u);
    EXPECT_EQ(database.commentWrites.back().commentId, QStringLiteral("c1"));
    // A finished edit ends by itself, so the next save would create a comment again.
    EXPECT_EQ(model->editedId(), QString());
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(CommentsTest, EditOfACommentDeletedMeanwhileEnds)
{
    auto model = make(false);
    auto &feed = database.commentsOf(clip.name);
    feed.add({ comment("c1", "me", 2, "first") });
    model->startEdit(QStringLiteral("c1"));
    feed.add({}); // deleted in another window
    EXPECT_EQ(model->editedId(), QString());

    // A failing write keeps the text (no saved()).
    database.failWrites.emplace("permission-denied: no");
    QSignalSpy saved(model.get(), &CommentsModel::saved);
    QSignalSpy failed(model.get(), &CommentsModel::saveFailed);
    // The edit is over, so this text goes out as a new comment and not as a change to "c1".
    model->save(QStringLiteral("text"));
    drain();
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(failed.size(), 1);
}

// A failed save of a new comment and of an edit: the person is told, the edit goes on and the
// text stays in the line (no saved()).
TEST_F(CommentsTest, AFailedSaveIsToldAndKeepsTheText)
{
    messenger.setMounted(true);
    auto model = make(false);
    database.commentsOf(clip.name).add({ comment("c1", "me", 2, "first") });
    // Set once, this fails both saves below: the new comment and the edit.
    database.failWrites.emplace("unavailable: the network is down");
    QSignalSpy saved(model.get(), &CommentsModel::saved);
    model->save(QStringLiteral("a new one"));
    drain();
    EXPECT_TRUE(messenger.showing());
    EXPECT_TRUE(messenger.text().startsWith(QStringLiteral("The comment could not be saved: ")))
        << messenger.text().toStdString();
    EXPECT_TRUE(messenger.text().contains(QStringLiteral("the network is down")));
    // The first notice is taken away so that showing() further down can only be true because of
    // the second failure.
    messenger.hideCurrentSnackBar();

    model->startEdit(QStringLiteral("c1"));
    model->save(QStringLiteral("changed"));
    drain();
    EXPECT_TRUE(messenger.showing());
    // The edit must survive the failure; otherwise pressing save again would store the changed
    // text as a second comment.
    EXPECT_EQ(model->editedId(), QStringLiteral("c1"));
    EXPECT_EQ(saved.size(), 0);
}

// Enter and then the send button while the first write is under way: one comment is stored.
// Until the write ends the model says it is saving and takes no further input; a failed write
// keeps the text (no saved()) and the next press sends it again.
TEST_F(CommentsTest, OneWritePerInputWhileTheSaveIsUnderWay)
{
    // Both rounds share one model and its spies, so the signal counts add up over the rounds,
    // while the recorded writes are cleared at the start of each.
    auto model = make(false);
    QSignalSpy saved(model.get(), &CommentsModel::saved);
    QSignalSpy failed(model.get(), &CommentsModel::saveFailed);
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "a failing write" : "a write that succeeds");
        test_support::ProjectsGate gate;
        // The gate is a local of this round, so the fake's pointer to it has to be replaced before
        // the next write.
        database.writeGate = &gate;
        database.commentWrites.clear();
        model->save(QStringLiteral("Looks great"));
        drain();
        EXPECT_TRUE(model->saving());
        // Neither of these is written, not even the one with a different text: what counts is that
        // a save is under way, not what it says.
        model->save(QStringLiteral("Looks great"));
        model->save(QStringLiteral("Looks great, really"));
        drain();
        EXPECT_EQ(database.commentWrites.size(), 1u);
        if (fails)
            gate.fail(QStringLiteral("unavailable: the network is down"));
        else
            gate.open();
        // Ending the gate only lets the write go on; the event loop has to run until the model has
        // taken in the result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->saving(); }, 10'000));
        EXPECT_EQ(saved.size(), 1); // the failing round adds none
        EXPECT_EQ(failed.size(), fails ? 1 : 0);
    }
    // Done: the next input is written.
    database.writeGate = nullptr;
    model->save(QStringLiteral("Looks great"));
    drain();
    // The failing round's write was recorded too and the list has not been cleared since, so this
    // one is the second.
    EXPECT_EQ(database.commentWrites.size(), 2u);
    EXPECT_EQ(saved.size(), 2);
}

// The row of a comment being deleted goes at once (the store's list follows only once the
// deletion is written) and a second click asks nothing more; a failed deletion brings it back.
TEST_F(CommentsTest, ADeletedRowGoesAtOnceAndComesBackWhenTheDeletionFails)
{
    auto model = make(false);
    auto &feed = database.commentsOf(clip.name);
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "a failing deletion" : "a deletion that succeeds");
        // Starts each round with both rows, whatever the round before left behind.
        feed.add({ comment("c1", "me", 2, "first"), comment("c2", "me", 3, "second") });
        database.deletions.clear();
        test_support::ProjectsGate gate;
        database.writeGate = &gate;
        model->remove(QStringLiteral("c1"));
        model->remove(QStringLiteral("c1"));
        // There is no drain() before this check: the row has to be gone by the time remove()
        // returns.
        EXPECT_EQ(rows(*model), QStringList { QStringLiteral("ME |second|own") });
        EXPECT_EQ(database.deletions.size(), 1u);
        // A list that still holds it (another change) keeps it away while the deletion runs.
        feed.add({ comment("c1", "me", 2, "first"), comment("c2", "me", 3, "second, edited") });
        EXPECT_EQ(rows(*model), QStringList { QStringLiteral("ME |second, edited|own") });
        if (fails) {
            gate.fail(QStringLiteral("unavailable: the network is down"));
            // The failure alone brings the row back; no new list is fed, so the model must still
            // know the comment.
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }, 10'000));
            EXPECT_EQ(rows(*model),
                (QStringList {
                    QStringLiteral("ME |first|own"), QStringLiteral("ME |second, edited|own") }));
        } else {
            gate.open();
            // Nothing visible should happen here, so there is no change to wait for. Several
            // rounds give the finished deletion time to be taken in, and "c1" must stay hidden
            // although the latest list still holds it.
            for (int round = 0; round < 10; ++round)
                drain();
            EXPECT_EQ(model->rowCount(), 1);
            // The store's list without it.
            feed.add({ comment("c2", "me", 3, "second, edited") });
            // This list without "c1" is what ends the hiding. Only after it does the same id count
            // as a comment written again, and the next list shows it.
            EXPECT_EQ(rows(*model), QStringList { QStringLiteral("ME |second, edited|own") });
            // The same id back (written again elsewhere) is shown.
            feed.add({ comment("c1", "me", 2, "first"), comment("c2", "me", 3, "second, edited") });
            EXPECT_EQ(model->rowCount(), 2);
        }
    }
}

TEST_F(CommentsTest, DeleteOwn)
{
    auto model = make(false);
    database.commentsOf(clip.name).add({ comment("c1", "me", 2, "first") });
    model->remove(QStringLiteral("c1"));
    drain();
    ASSERT_EQ(database.deletions.size(), 1u);
    EXPECT_EQ(database.deletions[0].commentId, QStringLiteral("c1"));
    // The clip is addressed by its name, the same key under which the fake's feed is looked up.
    EXPECT_EQ(database.deletions[0].clipId, QStringLiteral("A001C003"));
    EXPECT_EQ(database.deletions[0].projectId, QStringLiteral("p1"));
}

} // namespace
} // namespace kestrane::browser
