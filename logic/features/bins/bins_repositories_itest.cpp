// The bins and bin-comments repositories against the local stack.

#include "features/bins/comments_repository.h"
#include "features/bins/testing/bin_documents.h"
#include "features/projects/project.h"
#include "repositories/bins_repository.h"
#include "repositories/testing/cloud_test.h"

namespace kestrane::bins
{
namespace
{

using firebase::FirestoreException;
using test_support::CloudStreamRecorder;

// Gives the tests a project p with alice as a member, plus her user record. Tests seed documents
// with put() and then act through a repository built for a named user with as(), so the access
// rules take part in what they see.
class BinsRepositoriesTest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the seeding below uses the base's put().
        CloudTest::SetUp();
        // The rules read the project (its second-factor switch) for everything below it.
        put(QStringLiteral("projects/p"),
            { { QStringLiteral("name"), QStringLiteral("P") },
                { QStringLiteral("users"), QStringList { QStringLiteral("alice") } } });
        put(QStringLiteral("projects/p/users/alice"),
            { { QStringLiteral("permissions"), QVariantMap {} } });
        // Alice's user record: her comments carry its names and e-mail address.
        put(QStringLiteral("users/alice"),
            { { QStringLiteral("firstName"), QStringLiteral("Alice") },
                { QStringLiteral("lastName"), QStringLiteral("A") },
                { QStringLiteral("email"), QStringLiteral("alice@example.com") } });
    }
    // Alice is passed for every bin, so the tests vary only the name, the readers and the owners.
    static QVariantMap binDoc(const QString &name, QStringList readers, QStringList owners = {})
    {
        return test_support::binDocument(name, QStringLiteral("alice"), readers, owners);
    }
    // The id stays unset, as for a comment not stored yet; a stored one gets its id from the
    // repository. Both times are equal, and createdAt is a parameter so that a test can decide the
    // order of comments independently of the order of adding.
    static Comment comment(
        const QString &clipId, const QString &binId, const QString &text, const QString &createdAt)
    {
        Comment c;
        c.clipId = clipId;
        c.binId = binId;
        c.userId = QStringLiteral("alice");
        c.firstName = QStringLiteral("Alice");
        c.lastName = QStringLiteral("A");
        c.email = QStringLiteral("alice@example.com");
        c.createdAt = utils::DateTime::parse(createdAt);
        c.updatedAt = c.createdAt;
        c.text = text;
        return c;
    }
};

// Three bins are stored and one may come back: b1 lists alice as reader, b2 names her only as
// owner, and b3 lists her as reader but lacks a field that parsing needs. An unparsable bin is
// dropped from the list and logged, and does not fail the list.
TEST_F(BinsRepositoriesTest, BinsOfAUserAreTheOnesThatListThemAsReader)
{
    put(QStringLiteral("projects/p/bins/b1"),
        binDoc(QStringLiteral("Readable"), { QStringLiteral("alice") }));
    put(QStringLiteral("projects/p/bins/b2"),
        binDoc(QStringLiteral("Owned only"), {}, { QStringLiteral("alice") }));
    QVariantMap broken = binDoc(QStringLiteral("Broken"), { QStringLiteral("alice") });
    broken.remove(QStringLiteral("createdBy"));
    put(QStringLiteral("projects/p/bins/b3"), broken);

    repositories::BinsRepository repo(as(QStringLiteral("alice")));
    CloudStreamRecorder<QList<Bin>> bins;
    bins.listen(repo.getBinsOfProject(QStringLiteral("p"), QStringLiteral("alice")));
    ASSERT_TRUE(until([&] { return !bins.values.empty(); }));
    ASSERT_EQ(bins.last().size(), 1);
    EXPECT_EQ(bins.last().first().id, QStringLiteral("b1"));
    // Exactly one parse failure is b3. b2 is left out because alice is no reader of it, which must
    // not count as a failure.
    EXPECT_EQ(log->count(QStringLiteral("SnapshotParsing"), QStringLiteral("Failed to parse ")), 1);

    // A project without bins for the user gives an empty list (a user lists the bins they read).
    put(QStringLiteral("projects/p/users/bob"),
        { { QStringLiteral("permissions"), QVariantMap {} } });
    repositories::BinsRepository bob(as(QStringLiteral("bob")));
    CloudStreamRecorder<QList<Bin>> none;
    none.listen(bob.getBinsOfProject(QStringLiteral("p"), QStringLiteral("bob")));
    // Waits for an event, not for content: an empty list has to be delivered as a value, or a page
    // could not tell "no bins" from "still loading".
    ASSERT_TRUE(until([&] { return !none.values.empty(); }));
    EXPECT_TRUE(none.last().isEmpty());

    // A deleted bin turns the next update of the single-bin stream into an error event.
    CloudStreamRecorder<Bin> one;
    one.listen(repo.getBin(QStringLiteral("p"), QStringLiteral("b1")));
    ASSERT_TRUE(until([&] { return !one.values.empty(); }));
    // Removed through the admin client, so the stream sees a change that its own repository did
    // not make.
    wait(admin->document(QStringLiteral("projects/p/bins/b1")).remove());
    ASSERT_TRUE(until([&] { return !one.errors.empty(); }));
    put(QStringLiteral("projects/p/bins/b1"),
        binDoc(QStringLiteral("Back"), { QStringLiteral("alice") }));
    // One value came before the deletion and one comes after the bin is back, which makes two. The
    // stream therefore outlives its error event, and a listener needs no new subscription.
    ASSERT_TRUE(until([&] { return one.values.size() == 2; }));
    EXPECT_EQ(one.last().name, QStringLiteral("Back"));

    // Someone outside the project reads no bins.
    repositories::BinsRepository eve(as(QStringLiteral("eve")));
    // Eve has no user document under the project and is not in its users list. The refusal must
    // arrive as an error event, unlike bob's empty list above.
    CloudStreamRecorder<QList<Bin>> refused;
    refused.listen(eve.getBinsOfProject(QStringLiteral("p"), QStringLiteral("eve")));
    ASSERT_TRUE(until([&] { return !refused.errors.empty(); }));

    // The placeholder of a project that cannot be read has no bins: its list ends at once,
    // without asking the store (which refuses its reserved id).
    CloudStreamRecorder<QList<Bin>> placeholder;
    placeholder.listen(
        repo.getBinsOfProject(QLatin1String(projects::kInvalidProjectId), QStringLiteral("alice")));
    ASSERT_TRUE(until([&] { return placeholder.done; }));
    EXPECT_TRUE(placeholder.values.empty());
    EXPECT_TRUE(placeholder.errors.empty());
}

// Covers reading, editing and deleting clips. The steps build on each other: the deletion part
// reuses the clips that the stream delivered.
TEST_F(BinsRepositoriesTest, ClipsOfABinEditAndDelete)
{
    put(QStringLiteral("projects/p/bins/b"),
        binDoc(QStringLiteral("B"), { QStringLiteral("alice") }));
    put(QStringLiteral("projects/p/bins/b/clips/c1"),
        test_support::binClipDocument(QStringLiteral("One"), QStringLiteral("b")));
    put(QStringLiteral("projects/p/bins/b/clips/c2"),
        test_support::binClipDocument(QStringLiteral("Two"), QStringLiteral("b")));
    QVariantMap noThumb
        = test_support::binClipDocument(QStringLiteral("Three"), QStringLiteral("b"));
    // c3 is stored without a thumbnail address and is dropped when the list is read, so three
    // documents give two clips.
    noThumb.remove(QStringLiteral("thumbnailUrl"));
    put(QStringLiteral("projects/p/bins/b/clips/c3"), noThumb);

    repositories::BinsRepository repo(as(QStringLiteral("alice")));
    CloudStreamRecorder<QList<MovieClip>> clips;
    clips.listen(repo.getClipsOfBin(QStringLiteral("p"), QStringLiteral("b")));
    ASSERT_TRUE(until([&] { return !clips.values.empty(); }));
    ASSERT_EQ(clips.last().size(), 2);

    // Only the name and the last text are passed. The checks below show that the timecode and the
    // clip's address survive, so the update changes fields in place and does not replace the
    // document.
    wait(repo.updateClipMetadata(QStringLiteral("p"), QStringLiteral("b"), QStringLiteral("c1"),
        QStringLiteral("Uno"), QStringLiteral("d")));
    const QVariantMap edited = read(QStringLiteral("projects/p/bins/b/clips/c1"));
    EXPECT_EQ(edited.value(QStringLiteral("name")).toString(), QStringLiteral("Uno"));
    EXPECT_EQ(edited.value(QStringLiteral("timecode")).toString(), QStringLiteral("01:00:00:00"));
    EXPECT_EQ(
        edited.value(QStringLiteral("clipUrl")).toString(), QStringLiteral("gs://bucket/One"));
    // An update of an unknown clip must fail and not create a document holding only the edited
    // fields.
    EXPECT_EQ(errorOf(repo.updateClipMetadata(QStringLiteral("p"), QStringLiteral("b"),
                  QStringLiteral("none"), QStringLiteral("x"), QString())),
        FirestoreException::Code::NotFound);

    // The second of three cannot be deleted: the first is gone, the third stays.
    QList<MovieClip> three = clips.last();
    MovieClip refused;
    // The slashes make the path nine segments long (projects/p/bins/b/clips/c2/not/a/clip). A
    // document path has an even number of segments, so this can name no document and its deletion
    // fails.
    refused.id = QStringLiteral("c2/not/a/clip");
    // Placed between the two real clips, giving real, refused, real. That shows that clips are
    // deleted one after another in list order, that the first failure stops the rest, and that
    // deletions already done are not undone.
    three.insert(1, refused);
    try {
        wait(repo.deleteClips(QStringLiteral("p"), QStringLiteral("b"), three));
        ADD_FAILURE() << "the deletion succeeded";
    } catch (const std::exception &) {
    }
    // The ids are taken from the list, so the check does not depend on which of c1 and c2 was
    // delivered first.
    const bool firstGone = !exists(QStringLiteral("projects/p/bins/b/clips/") + three[0].id);
    const bool lastKept = exists(QStringLiteral("projects/p/bins/b/clips/") + three[2].id);
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(lastKept);

    // Deleting a clip that is already gone succeeds.
    wait(repo.deleteClips(QStringLiteral("p"), QStringLiteral("b"), { three[0] }));

    // No storage client: a clear failure.
    try {
        wait(repo.getSignedUrl(QStringLiteral("gs://bucket/One")));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &) {
    }
}

// Follows one clip id in two bins at once, then takes the first bin's comments through adding,
// editing, a broken document and deletion. Later steps read the last list delivered, so each
// change is awaited on the stream before the next begins.
TEST_F(BinsRepositoriesTest, CommentsAreOrderedPerBinClipAndFailWhole)
{
    put(QStringLiteral("projects/p/bins/b1"),
        binDoc(QStringLiteral("B1"), { QStringLiteral("alice") }));
    put(QStringLiteral("projects/p/bins/b2"),
        binDoc(QStringLiteral("B2"), { QStringLiteral("alice") }));
    CommentsRepository repo(as(QStringLiteral("alice")));
    MovieClip inB1;
    inB1.id = QStringLiteral("c");
    inB1.binId = QStringLiteral("b1");
    // Same clip id, different bin. The project's comments share one collection, so a query on the
    // clip id alone would mix the two bins.
    MovieClip inB2 = inB1;
    inB2.binId = QStringLiteral("b2");

    CloudStreamRecorder<QList<Comment>> b1, b2;
    b1.listen(repo.getComments(inB1, QStringLiteral("p")));
    b2.listen(repo.getComments(inB2, QStringLiteral("p")));
    // Both first lists must be in before anything is added: last() is used from here on and needs
    // at least one value.
    ASSERT_TRUE(until([&] { return !b1.values.empty() && !b2.values.empty(); }));

    // The newer comment is stored first, so the expected order can only come from sorting by
    // createdAt, not from the order of writing.
    wait(repo.addComment(comment(QStringLiteral("c"), QStringLiteral("b1"), QStringLiteral("later"),
                             QStringLiteral("2024-01-02T10:00:00.000")),
        QStringLiteral("p")));
    wait(repo.addComment(comment(QStringLiteral("c"), QStringLiteral("b1"),
                             QStringLiteral("earlier"), QStringLiteral("2024-01-01T10:00:00.000")),
        QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return b1.last().size() == 2; }));
    EXPECT_EQ(b1.last()[0].text, QStringLiteral("earlier"));
    EXPECT_EQ(b1.last()[1].text, QStringLiteral("later"));
    ASSERT_TRUE(b1.last()[0].id.has_value());
    EXPECT_FALSE(b1.last()[0].id->isEmpty());
    // The two comments on clip c in b1 must not show up for clip c in b2.
    EXPECT_TRUE(b2.last().isEmpty());

    Comment edited = b1.last()[0];
    edited.text = QStringLiteral("edited");
    wait(repo.updateComment(edited, QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return b1.last()[0].text == QStringLiteral("edited"); }));
    Comment gone = b1.last()[0];
    // An unknown id is refused with NotFound; an edit must not bring back a comment that was
    // deleted meanwhile.
    gone.id = QStringLiteral("missing");
    EXPECT_EQ(
        errorOf(repo.updateComment(gone, QStringLiteral("p"))), FirestoreException::Code::NotFound);

    // One unreadable comment makes the whole update an error event.
    QVariantMap noText = comment(QStringLiteral("c"), QStringLiteral("b1"), QString(),
        QStringLiteral("2024-01-03T10:00:00.000"))
                             .toJson();
    // The document still carries clip c and bin b1, so the query finds it, but it cannot be read
    // as a comment. Unlike the bin and clip lists, which drop such an entry, this list fails as a
    // whole.
    noText.remove(QStringLiteral("text"));
    put(QStringLiteral("projects/p/comments/bad"), noText);
    ASSERT_TRUE(until([&] { return !b1.errors.empty(); }));
    // The store may deliver the new list before the removal's answer: count before removing.
    const size_t before = b1.values.size();
    wait(admin->document(QStringLiteral("projects/p/comments/bad")).remove());
    // A further value after the error shows that the stream recovers by itself once the broken
    // document is gone.
    ASSERT_TRUE(until([&] { return b1.values.size() > before; }));
    EXPECT_EQ(b1.last().size(), 2);

    // Index 1 is the comment "later", since the list is oldest first; the edited one remains.
    wait(repo.deleteComment(b1.last()[1], QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return b1.last().size() == 1; }));
}

} // namespace
} // namespace kestrane::bins
