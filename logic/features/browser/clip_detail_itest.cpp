// The clip detail against the local stack: viewing records and ratings written through the
// repositories as the signed-in member, comments added, edited and deleted and seen by a second
// member, the rules refusing other users' comments, other users' viewing records and members of
// other projects; and a download of a stored proxy, byte for byte.

#include "async/testing/recorder.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/browser/clip_detail_model.h"
#include "features/browser/clip_download.h"
#include "features/browser/comments_model.h"
#include "features/player/testing/fake_video_controller.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "repositories/testing/cloud_test.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace kestrane::browser
{
namespace
{

using namespace std::chrono_literals;
using firebase::FirestoreException;
using test_support::CloudStreamRecorder;

// Seeds project "p" with two members who may comment and one clip, and a project "other" with a
// member of its own, so that a test can set a permitted user against a refused one on the same
// documents.
class ClipDetailItest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so without
        // this check the seeding below would still run.
        if (HasFatalFailure() || IsSkipped())
            return;
        put(QStringLiteral("projects/p"), { { QStringLiteral("name"), QStringLiteral("P") } });
        put(QStringLiteral("projects/other"), { { QStringLiteral("name"), QStringLiteral("O") } });
        for (const char *uid : { "ann", "ben" })
            put(QStringLiteral("projects/p/users/") + QLatin1String(uid),
                { { QStringLiteral("firstName"), QString::fromLatin1(uid) },
                    { QStringLiteral("permissions"),
                        QVariantMap { { QStringLiteral("comments"), true } } } });
        // Their user records, whose names and e-mail addresses their comments carry.
        for (const char *uid : { "ann", "ben" })
            put(QStringLiteral("users/") + QLatin1String(uid),
                { { QStringLiteral("firstName"), QString::fromLatin1(uid).toUpper() },
                    { QStringLiteral("email"),
                        QString::fromLatin1(uid) + QStringLiteral("@example.com") } });
        // Eve has a member record in the other project and none in "p", which is what the refusal
        // test rests on.
        put(QStringLiteral("projects/other/users/eve"),
            { { QStringLiteral("firstName"), QStringLiteral("Eve") } });
        ClipWithDetails clip;
        clip.name = QStringLiteral("A001C003");
        clip.h264 = QStringLiteral("http://127.0.0.1:9/none.mp4");
        clip.scene = QStringLiteral("1");
        // The document is named by the clip's name; the tests below reach the clip and its
        // comments through this same id.
        put(QStringLiteral("projects/p/clips/A001C003"), clip.toJson());
    }

    users::UserInfo user(const char *uid)
    {
        users::UserInfo u;
        u.id = QString::fromLatin1(uid);
        u.firstName = u.id.toUpper();
        u.email = u.id + QStringLiteral("@example.com");
        return u;
    }
    // Built afresh on each call and always with the comments permission, whatever the store says.
    // A model asking for it goes on believing in the right after the member record has lost it, so
    // the refusal has to come from the store.
    projects::Project project()
    {
        projects::Project p = projects::Project::empty();
        p.id = QStringLiteral("p");
        p.permissions = { users::Permission::comments };
        return p;
    }
    // The clip detail's services as Ann's, on the given clock.
    ClipDetailModel::Sources annsSources(repositories::DatabaseRepository &database,
        repositories::ClipsRepository &clips, async::FakeClock &clock)
    {
        ClipDetailModel::Sources sources;
        sources.project = [this] { return project(); };
        sources.user = [this] { return user("ann"); };
        // Plain addresses of the caller's objects: the repositories and the clock must be declared
        // before the model that gets these sources, so that they are destroyed after it.
        sources.database = &database;
        sources.clips = &clips;
        sources.clock = &clock;
        return sources;
    }
    // Reads the whole collection as administrator, so the rules for members hide nothing and a
    // record written under a wrong user would be counted too.
    QList<firebase::DocumentSnapshot> views()
    {
        return wait(admin->collection(QStringLiteral("projects/p/clipViews")).get()).documents;
    }
};

TEST_F(ClipDetailItest, PlayingWritesViewingRecordsAndRatingIsStored)
{
    repositories::DatabaseRepository database(as(QStringLiteral("ann")));
    repositories::ClipsRepository clips(as(QStringLiteral("ann")));
    // From now: the store takes a viewing record that starts no earlier than a day before it.
    async::FakeClock clock(async::toTimePoint(QDateTime::currentDateTimeUtc()));
    const ClipDetailModel::Sources sources = annsSources(database, clips, clock);
    CloudStreamRecorder<std::optional<ClipWithDetails>> record;
    record.listen(clips.clip(QStringLiteral("p"), QStringLiteral("A001C003")));
    // The first condition guards last() while nothing has arrived; the second waits until the
    // optional holds a clip, since it is dereferenced for the model right below.
    ASSERT_TRUE(until([&] { return !record.values.empty() && record.last(); }));
    ClipDetailModel model(sources, 0, *record.last());
    model.setCurrentPage(0);
    test_support::FakeVideoController controller;
    player::VideoValue value;
    value.duration = 10s;
    controller.set(value);
    model.attach(&controller);
    // Moves the fake clock by 30 seconds in one step; the writes it sets off still travel to the
    // emulator in real time, hence the wait that follows.
    clock.advance(30s);
    ASSERT_TRUE(until([&] { return views().size() == 4; }));
    settle();
    // Reads again after settling, so that a fifth record arriving late fails the count instead of
    // slipping past the wait for four.
    const auto written = views();
    ASSERT_EQ(written.size(), 4);
    for (const auto &doc : written) {
        EXPECT_EQ(doc.data().value(QStringLiteral("userId")).toString(), QStringLiteral("ann"));
        EXPECT_EQ(
            doc.data().value(QStringLiteral("clipId")).toString(), QStringLiteral("A001C003"));
        EXPECT_EQ(doc.data().value(QStringLiteral("playedSeconds")).toLongLong(), 5);
        // Four records of 5 played seconds each, with one common start: they are parts of a single
        // viewing, not four viewings with a start of their own.
        EXPECT_EQ(doc.data().value(QStringLiteral("startedAt")),
            written.front().data().value(QStringLiteral("startedAt")));
    }

    // The half is rounded up on the way into the document: 3.5 is stored as 4. The wait watches
    // the live record, so it ends when the listener delivers the new value.
    model.updateRating(3.5);
    ASSERT_TRUE(until([&] { return record.last() && record.last()->rating == 4; }));
    // Hands the delivered record back to the model, so the rating checked next is the one from the
    // record and not just what was passed to updateRating.
    model.setClip(*record.last());
    EXPECT_EQ(model.rating(), 4);

    // A record in another user's name is refused.
    EXPECT_EQ(errorOf(database.logClipView(QStringLiteral("p"),
                  { { QStringLiteral("userId"), QStringLiteral("ben") },
                      { QStringLiteral("clipId"), QStringLiteral("A001C003") } })),
        FirestoreException::Code::PermissionDenied);
}

// The repository of a signed-in member, counting the comment lists it delivered.
class CountingDatabase : public repositories::DatabaseRepository
{
public:
    using DatabaseRepository::DatabaseRepository;
    // Wraps the stream of the base class and passes each list on unchanged, counting it on the
    // way. The mapping holds this object's address, so the repository must outlive the models that
    // listen through it.
    async::Stream<QList<Comment>> comments(const QString &projectId, const QString &clipId) override
    {
        return DatabaseRepository::comments(projectId, clipId).map([this](const QList<Comment> &l) {
            ++lists;
            return l;
        });
    }
    int lists = 0;
};

TEST_F(ClipDetailItest, CommentsArriveInASecondClientAndOnlyTheAuthorChangesThem)
{
    // Two repositories signed in as different members, each with its own model: what Ben's model
    // shows of Ann's work has come through the store.
    CountingDatabase annDb(as(QStringLiteral("ann")));
    CountingDatabase benDb(as(QStringLiteral("ben")));
    ClipWithDetails clip;
    clip.name = QStringLiteral("A001C003");
    // Builds a model for one member. The user callback keeps the uid pointer itself, which is fine
    // for the string literals passed here but would dangle for a temporary string.
    const auto make = [&](repositories::DatabaseRepository &db, const char *uid) {
        CommentsModel::Sources s;
        s.database = &db;
        s.projectId = QStringLiteral("p");
        s.user = [this, uid] { return user(uid); };
        return std::make_unique<CommentsModel>(s, clip);
    };
    auto ann = make(annDb, "ann");
    auto ben = make(benDb, "ben");
    const auto texts = [](const CommentsModel &m) {
        QStringList list;
        for (const Comment &c : m.comments())
            list.append(c.text());
        return list;
    };

    // Both show their first (empty) list before the first comment is written, as on screen. The
    // emulator may leave a write out of a listener it is still setting up: neither the listener's
    // first answer nor a later change then carries it.
    ASSERT_TRUE(until([&] { return annDb.lists > 0 && benDb.lists > 0; }));

    ann->save(QStringLiteral("first take is soft"));
    const QStringList soft { QStringLiteral("first take is soft") };
    // Shown by both; and Ann's save is over (her listener may show it before the store has
    // answered her write, and a save while one is under way does nothing).
    ASSERT_TRUE(until(
        [&] { return texts(*ben) == soft && texts(*ann) == soft && !ann->saving(); }));
    // Taken from Ben's list, so it is the id under which the store delivers the comment. The wait
    // above guarantees that the list has its one entry before first() and the optional are read.
    const QString id = *ben->comments().first().id();
    // The same row of the same comment differs by reader: each model compares the author with its
    // own user.
    EXPECT_FALSE(ben->data(ben->index(0), CommentsModel::OwnRole).toBool());
    EXPECT_TRUE(ann->data(ann->index(0), CommentsModel::OwnRole).toBool());

    // Returns the text to put into the input line and makes the next save change this comment. The
    // one-element lists and the unchanged id below show that no second comment was added.
    ASSERT_EQ(ann->startEdit(id), QStringLiteral("first take is soft"));
    ann->save(QStringLiteral("first take is sharp"));
    const QStringList sharp { QStringLiteral("first take is sharp") };
    ASSERT_TRUE(until([&] { return texts(*ben) == sharp && texts(*ann) == sharp; }));
    EXPECT_EQ(*ben->comments().first().id(), id);

    // Ben may neither edit nor delete Ann's comment, nor write one in her name.
    CommentFields fields;
    // Ben signs with his own id here, so the write is refused for touching a comment that belongs
    // to Ann.
    fields.userId = QStringLiteral("ben");
    fields.firstName = QStringLiteral("BEN");
    fields.text = QStringLiteral("taken over");
    EXPECT_EQ(
        errorOf(benDb.createOrEditComment(QStringLiteral("p"), clip.name, Comment(fields), id)),
        FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(errorOf(benDb.deleteComment(QStringLiteral("p"), clip.name, id)),
        FirestoreException::Code::PermissionDenied);
    fields.userId = QStringLiteral("ann");
    // Without an id this creates a new comment instead of editing one; it is refused because the
    // author named in it is not the signed-in user.
    EXPECT_EQ(errorOf(benDb.createOrEditComment(
                  QStringLiteral("p"), clip.name, Comment(fields), std::nullopt)),
        FirestoreException::Code::PermissionDenied);

    // An edit of a comment deleted meanwhile does not bring it back.
    ASSERT_EQ(ann->startEdit(id), QStringLiteral("first take is sharp"));
    // Deletes through the repository, not through Ann's model, which is still editing this comment
    // and learns of the deletion from its listener.
    wait(annDb.deleteComment(QStringLiteral("p"), clip.name, id));
    fields.userId = QStringLiteral("ann");
    fields.text = QStringLiteral("late edit");
    // Accepts whichever failure the store gives; what matters is checked at the end, that the
    // document does not exist.
    EXPECT_NE(
        errorOf(annDb.createOrEditComment(QStringLiteral("p"), clip.name, Comment(fields), id)),
        FirestoreException::Code::Ok);
    ASSERT_TRUE(until([&] { return texts(*ben).isEmpty() && texts(*ann).isEmpty(); }));
    // The model leaves the edit once the edited comment has gone from its list; otherwise the next
    // save would aim at a deleted document.
    EXPECT_EQ(ann->editedId(), QString());
    settle();
    EXPECT_FALSE(exists(QStringLiteral("projects/p/clips/A001C003/comments/") + id));
}

// The administrator takes Ann's right to comment while her clip detail is open: her comment and
// her rating are refused by the rules, and she is told so; the text stays in her input line and
// nothing reaches the handler of uncaught errors.
TEST_F(ClipDetailItest, ARightTakenWhileThePageIsOpenIsToldAndTheTextStays)
{
    // Declared first and so destroyed last: it is still there while the models and the
    // repositories below are torn down.
    test_support::UncaughtErrors uncaught;
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger(&clock);
    QStringList notices;
    QObject::connect(
        &messenger, &authentication::ScaffoldMessenger::currentChanged, &messenger, [&] {
            // The change signal carries no text and may also tell that nothing is shown any more,
            // so the text is taken only while a notice is up.
            if (messenger.showing())
                notices.append(messenger.text());
        });
    repositories::DatabaseRepository database(as(QStringLiteral("ann")));
    repositories::ClipsRepository clips(as(QStringLiteral("ann")));
    ClipWithDetails clip;
    clip.name = QStringLiteral("A001C003");
    CommentsModel::Sources commentSources;
    commentSources.database = &database;
    commentSources.projectId = QStringLiteral("p");
    commentSources.user = [this] { return user("ann"); };
    commentSources.messenger = &messenger;
    CommentsModel comments(commentSources, clip);
    ClipDetailModel::Sources sources = annsSources(database, clips, clock);
    sources.messenger = &messenger;
    ClipDetailModel detail(sources, 0, clip);

    // Both models already exist at this point. Taking the right earlier would test opening the
    // page without it, not losing it while the page is open.
    put(QStringLiteral("projects/p/users/ann"),
        { { QStringLiteral("firstName"), QStringLiteral("ann") },
            { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("comments"), false } } } });
    // The spies are attached before the save, so that no signal can be missed.
    QSignalSpy saved(&comments, &CommentsModel::saved);
    QSignalSpy failed(&comments, &CommentsModel::saveFailed);
    comments.save(QStringLiteral("the boom is in the shot"));
    ASSERT_TRUE(until([&] { return !failed.isEmpty(); }));
    const QString refused
        = QStringLiteral("You may no longer comment on this clip: the comment was not saved.");
    // The signal carries the very text of the notice, and the list comparison below also proves
    // that it was shown once.
    EXPECT_EQ(failed.first().first().toString(), refused);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(notices, QStringList { refused });

    detail.updateRating(4);
    // The second notice follows when the first has had its time.
    ASSERT_TRUE(until([&] {
        // The messenger runs on the fake clock, so nothing moves on by itself. The step is
        // repeated at each poll because the refusal of the rating arrives in real time and may
        // come after the first step.
        clock.advance(5s);
        return notices.size() == 2;
    }));
    EXPECT_EQ(notices.last(),
        QStringLiteral("You may no longer rate this clip: the rating was not stored."));
    // Holds for a missing key as well as for a stored null, since value() of a missing key gives
    // an invalid variant.
    EXPECT_TRUE(
        read(QStringLiteral("projects/p/clips/A001C003")).value(QStringLiteral("rating")).isNull());
    settle();
    EXPECT_TRUE(uncaught.texts().empty());
}

TEST_F(ClipDetailItest, AMemberOfAnotherProjectIsRefused)
{
    repositories::DatabaseRepository eve(as(QStringLiteral("eve")));
    repositories::ClipsRepository eveClips(as(QStringLiteral("eve")));
    CloudStreamRecorder<QList<Comment>> comments;
    comments.listen(eve.comments(QStringLiteral("p"), QStringLiteral("A001C003")));
    // A refused listener reports through the stream's errors, whereas the refused writes below
    // fail their own tasks.
    ASSERT_TRUE(until([&] { return !comments.errors.empty(); }));
    CommentFields fields;
    // Eve writes under her own id and name, so a false author cannot be the reason for the
    // refusal; what she lacks is membership of "p".
    fields.userId = QStringLiteral("eve");
    fields.firstName = QStringLiteral("Eve");
    fields.text = QStringLiteral("hello");
    EXPECT_EQ(errorOf(eve.createOrEditComment(
                  QStringLiteral("p"), QStringLiteral("A001C003"), Comment(fields), std::nullopt)),
        FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(errorOf(eve.logClipView(QStringLiteral("p"),
                  { { QStringLiteral("userId"), QStringLiteral("eve") },
                      { QStringLiteral("clipId"), QStringLiteral("A001C003") } })),
        FirestoreException::Code::PermissionDenied);
    // Goes straight to the repository, past the detail model, so the answer is that of the rules.
    EXPECT_EQ(errorOf(eveClips.setClipData(QStringLiteral("p"), QStringLiteral("A001C003"),
                  { { QStringLiteral("rating"), 5 } })),
        FirestoreException::Code::PermissionDenied);
}

// Downloads from kestrane-cloud's object storage.
class ClipDownloadItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the session is made. The optional below puts off its construction until
        // here, as the fixture's members are built before SetUp runs.
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        storage = test_support::sessionStorage(*cloud);
        uid = cloud->signUp(QStringLiteral("clip-download"));
        ASSERT_TRUE(folder.isValid());
    }
    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }

    // Declared before the storage client made from it, so that the client is destroyed first.
    std::optional<test_support::CloudSession> cloud;
    std::unique_ptr<firebase::FirebaseStorage> storage;
    QString uid;
    QTemporaryDir folder;
    QNetworkAccessManager network;
};

TEST_F(ClipDownloadItest, ByteForByteUnderACheckedNameBesideAnExistingFile)
{
    // 3,145,745 bytes, an odd number: a download cut or padded to whole blocks would differ in
    // length. The fixed seed gives the same bytes in each run.
    QByteArray video(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char &c : video)
        c = char(rng.bounded(256));
    const firebase::StorageReference ref
        = storage->ref(uid + QStringLiteral("/p/proxy/A001C003.mp4"));
    wait(ref.putData(video, QStringLiteral("video/mp4")));
    const QUrl address = wait(ref.getDownloadURL());

    QFile existing(folder.filePath(QStringLiteral("A001C003.mp4")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    // Closing writes the buffered text out, so the download meets a complete file under the name
    // it would take.
    existing.close();

    const DownloadOutcome outcome
        = wait(downloadToFolder(network, address, folder.path(), QStringLiteral("A001C003")));
    ASSERT_EQ(outcome.kind, DownloadOutcome::Kind::Saved) << outcome.error.toStdString();
    // The name is taken, so a number goes in before the extension: "A001C003.mp4" exists and the
    // download becomes "A001C003 (1).mp4".
    EXPECT_EQ(outcome.path, folder.filePath(QStringLiteral("A001C003 (1).mp4")));
    QFile saved(outcome.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays of 3 MB on a
    // difference.
    EXPECT_TRUE(saved.readAll() == video) << "the downloaded bytes differ";
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    // Nothing else is left in the folder (no part file).
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A name from the cloud that reaches out of the folder stays inside it.
    const DownloadOutcome outside
        = wait(downloadToFolder(network, address, folder.path(), QStringLiteral("../../etc/evil")));
    ASSERT_EQ(outside.kind, DownloadOutcome::Kind::Saved);
    EXPECT_EQ(QFileInfo(outside.path).absolutePath(), QDir(folder.path()).absolutePath());
    // The result fits slashes turned into underscores, ".._.._etc_evil", and the leading dots
    // dropped, "_.._etc_evil". The dots left in the middle are plain characters, as no separator
    // follows them.
    EXPECT_EQ(QFileInfo(outside.path).fileName(), QStringLiteral("_.._etc_evil.mp4"));
}

TEST_F(ClipDownloadItest, RefusedAnswerAndNetworkFailureLeaveNoFile)
{
    const firebase::StorageReference ref = storage->ref(uid + QStringLiteral("/p/proxy/B.mp4"));
    wait(ref.putData(QByteArray(1000, 'b'), QStringLiteral("video/mp4")));
    QUrl address = wait(ref.getDownloadURL());
    // Replaces the whole query and with it the valid token. The object itself exists, so the
    // refusal comes from the token and not from a wrong path.
    address.setQuery(QStringLiteral("alt=media&token=wrong"));
    const DownloadOutcome refused
        = wait(downloadToFolder(network, address, folder.path(), QStringLiteral("B")));
    EXPECT_EQ(refused.kind, DownloadOutcome::Kind::Refused);
    // A refusal carries the HTTP status; the exact code is left to the server.
    EXPECT_GE(refused.status, 400);

    // A port where nobody listens.
    QTcpServer probe;
    // Listening without a port lets the system choose a free one; after close() the number is
    // known and a connection to it is turned away at once.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const DownloadOutcome failed = wait(
        downloadToFolder(network, QUrl(QStringLiteral("http://127.0.0.1:%1/B.mp4").arg(port)),
            folder.path(), QStringLiteral("B")));
    // No HTTP answer came at all, so the outcome is a failure with an error text, distinct from a
    // refusal with a status.
    EXPECT_EQ(failed.kind, DownloadOutcome::Kind::Failed);
    EXPECT_FALSE(failed.error.isEmpty());
    // Covers both attempts, since the folder is new for this test; hidden files are listed too, so
    // a leftover part file would show.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace kestrane::browser
