// A bin against the local stack: played clip by clip through its state holder, its readers
// edited, a person invited into it who can then read it, its comments between two clients, the
// rules that keep it to its readers, and its deletion, after which the server removes its clips
// and comments.

#include "async/testing/recorder.h"
#include "features/bins/bin_comments_model.h"
#include "features/bins/bin_cubit.h"
#include "features/bins/bin_edit_cubit.h"
#include "features/bins/comments_cubit.h"
#include "features/bins/testing/bin_documents.h"
#include "features/player/testing/fake_video_controller.h"
#include "features/users/invite_user_model.h"
#include "generated/l10n/l10n.h"
#include "repositories/bins_repository.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/testing/cloud_test.h"
#include "utils/snapshot_parsing.h"

#include "features/authentication/scaffold_messenger.h"
#include "firebase/functions/testing/cloud_session.h"

#include <QSignalSpy>

namespace kestrane::bins
{
namespace
{

using firebase::FirestoreException;
using test_support::mintIdToken;

// Puts a fixed prefix before the address and awaits nothing, so the repository gets a signed
// address without asking a server. The parameter is taken by value because a coroutine keeps its
// own copy of it.
QCoro::Task<QString> signedFor(QString address)
{
    co_return QStringLiteral("https://signed.test/") + address;
}

using test_support::binClipDocument;
using test_support::binDocument;

// A comment as it lies in the database. The id field is null because the id is the document's
// name, which withId() puts in after reading. The user id doubles as first name and as the start
// of the e-mail address, so a failed check shows whose comment it was.
QVariantMap commentDoc(const QString &userId, const QString &binId)
{
    return { { QStringLiteral("id"), QVariant() },
        { QStringLiteral("clipId"), QStringLiteral("A001") }, { QStringLiteral("userId"), userId },
        { QStringLiteral("binId"), binId }, { QStringLiteral("firstName"), userId },
        { QStringLiteral("lastName"), QStringLiteral("L") },
        { QStringLiteral("email"), userId + QStringLiteral("@x.de") },
        { QStringLiteral("avatar"), QString() },
        { QStringLiteral("createdAt"), QStringLiteral("2024-01-01T10:00:00.000") },
        { QStringLiteral("updatedAt"), QStringLiteral("2024-01-01T10:00:00.000") },
        { QStringLiteral("text"), QStringLiteral("first") } };
}

// The id is also the first name and the start of the e-mail address, so one argument gives a
// complete author for a comment.
users::UserInfo userNamed(const QString &id)
{
    users::UserInfo user;
    user.id = id;
    user.firstName = id;
    user.lastName = QStringLiteral("L");
    user.email = id + QStringLiteral("@example.com");
    return user;
}

// Alice and Bob read the bin "b" of the project "p" (Alice made it), Carol is a member who does
// not, Dave is an administrator.
class BinsItest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        put(QStringLiteral("projects/p"), { { QStringLiteral("name"), QStringLiteral("P") } });
        // The permissions are empty, so what these three may do with the bin rests on its list of
        // readers and its creator, not on a right in the project.
        for (const char *uid : { "alice", "bob", "carol" })
            put(QStringLiteral("projects/p/users/") + QLatin1String(uid),
                { { QStringLiteral("firstName"), QString::fromLatin1(uid) },
                    { QStringLiteral("lastName"), QStringLiteral("L") },
                    { QStringLiteral("email"), QString::fromLatin1(uid) + QStringLiteral("@x.de") },
                    { QStringLiteral("permissions"), QVariantMap {} } });
        // Their user records: a comment carries its author's names and e-mail address.
        for (const char *uid : { "alice", "bob", "carol" }) {
            // The comment tests pass users from the same helper to their cubits, so the stored
            // record and the name in a comment agree.
            const users::UserInfo named = userNamed(QString::fromLatin1(uid));
            put(QStringLiteral("users/") + named.id,
                { { QStringLiteral("firstName"), named.firstName },
                    { QStringLiteral("lastName"), named.lastName },
                    { QStringLiteral("email"), named.email } });
        }
        // Dave is left out of the readers below, so his access can come only from the admin flag.
        // The capital D matters too: the editor test expects it to sort before the lower-case
        // names.
        put(QStringLiteral("projects/p/users/dave"),
            { { QStringLiteral("firstName"), QStringLiteral("Dave") },
                { QStringLiteral("lastName"), QStringLiteral("L") },
                { QStringLiteral("email"), QStringLiteral("dave@x.de") },
                { QStringLiteral("permissions"),
                    QVariantMap { { QStringLiteral("admin"), true } } } });
        // Alice is creator and reader, Bob a reader only. This difference is what lets the tests
        // tell the right to read from the right to change.
        put(QStringLiteral("projects/p/bins/b"),
            binDocument(QStringLiteral("Selects"), QStringLiteral("alice"),
                { QStringLiteral("alice"), QStringLiteral("bob") }));
        // Stored out of order on purpose: the tests expect A001 first and C003 last, so a list
        // that merely kept the order of writing would fail.
        for (const char *name : { "C003", "A001", "B002" })
            put(QStringLiteral("projects/p/bins/b/clips/") + QLatin1String(name),
                binClipDocument(QString::fromLatin1(name), QStringLiteral("b")));
    }

    // Every clip gets a fake controller whatever its address, so playing and pausing can be read
    // from its value without loading a video.
    std::unique_ptr<BinCubit> binCubit(repositories::BinsRepository &repository)
    {
        return std::make_unique<BinCubit>(QStringLiteral("b"), fullScreen, std::nullopt,
            QStringLiteral("p"), QStringLiteral("alice"), repository,
            [](const QUrl &) { return std::make_unique<test_support::FakeVideoController>(); });
    }
    // Sets only the clip id and the bin, which the comment tests need. The id is that of a clip
    // stored by SetUp() and the one used in commentDoc().
    MovieClip clipOf(const QString &binId)
    {
        MovieClip clip;
        clip.id = QStringLiteral("A001");
        clip.binId = binId;
        return clip;
    }

    player::FullScreenNotifier fullScreen;
};

TEST_F(BinsItest, ABinIsPlayedClipByClip)
{
    repositories::BinsRepository repository(as(QStringLiteral("alice")), &signedFor);
    auto cubit = binCubit(repository);
    // The bin and its clips arrive through a live query. Until then clips() is null, so the
    // dereference below depends on this wait.
    ASSERT_TRUE(until([&] { return cubit->state().is<BinState::Loaded>(); }));
    // A copy, because clips() points into the current state and the calls below replace that
    // state.
    const QList<MovieClip> clips = *cubit->state().clips();
    ASSERT_EQ(clips.size(), 3);
    EXPECT_EQ(clips[0].name, u"A001");
    EXPECT_EQ(clips[2].name, u"C003");

    for (int i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        wait(cubit->playClip(clips[i].id));
        ASSERT_TRUE(cubit->state().is<BinState::Playing>());
        // The page number is the clip's position in the sorted list, so it has to follow the loop
        // index.
        EXPECT_EQ(cubit->state().pageController()->page(), i);
        auto *controller = cubit->getVideoPlayerController(clips[i].id);
        ASSERT_NE(controller, nullptr);
        // Playback is checked after this call and not after playClip(): making a clip the current
        // one starts it and must stop the one before.
        cubit->setCurrentClip(clips[i]);
        EXPECT_TRUE(controller->value().playing);
        // In the last round, with i = 2, this checks clips 0 and 1, so of the clips visited so far
        // only the current one plays.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(cubit->getVideoPlayerController(clips[j].id)->value().playing);
    }
    // One controller per clip: those of clips already left are kept and counted, not dropped on
    // moving on.
    EXPECT_EQ(cubit->controllerCount(), 3);

    // Another member adds a clip before the one shown: the pager stays on it.
    put(QStringLiteral("projects/p/bins/b/clips/0000"),
        binClipDocument(QStringLiteral("0000"), QStringLiteral("b")));
    ASSERT_TRUE(until([&] { return cubit->state().clips()->size() == 4; }));
    // C003 was on page 2. With the new clip the order is 0000, A001, B002, C003, so the same clip
    // is now on page 3.
    EXPECT_EQ(cubit->state().pageController()->page(), 3);
    EXPECT_EQ(cubit->currentClipId(), u"C003");

    // Renaming the shown clip moves it, and the pager with it.
    wait(cubit->updateClipMetadata(
        QStringLiteral("C003"), QStringLiteral("00 first"), QStringLiteral("moved")));
    // The new name sorts first because in "00 first" the third character is a space, which comes
    // before the third zero of "0000".
    ASSERT_TRUE(until([&] { return cubit->state().clips()->first().id == u"C003"; }));
    // Waited for separately from the list, since the pager follows the new order and need not have
    // moved at the moment the state changes.
    ASSERT_TRUE(until([&] { return cubit->state().pageController()->page() == 0; }));
    cubit->close();
    EXPECT_FALSE(cubit->subscribed());
}

TEST_F(BinsItest, OnlyReadersAndAdministratorsReadTheBinItsClipsAndComments)
{
    // SetUp() stores no comment, so this one gives the comments query a match and later serves as
    // a comment that Bob did not write.
    put(QStringLiteral("projects/p/comments/k1"),
        commentDoc(QStringLiteral("alice"), QStringLiteral("b")));

    // One row for each kind of person. Reading and editing are separate columns because Bob may do
    // the first and not the second.
    struct Row {
        const char *who;
        bool reads;
        bool edits; // changes and deletes the bin
    } rows[] = {
        { "alice", true, true }, // a reader who made the bin
        { "bob", true, false }, // a reader
        { "carol", false, false }, // a member who is no reader
        { "dave", true, true }, // an administrator
        { "eve", false, false }, // no member
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.who);
        // A new client per row, signed in as that person, so the rules judge each request by the
        // row's user.
        firebase::Firestore db = as(QString::fromLatin1(row.who));
        const auto code = [&](auto task) { return errorOf(std::move(task)); };
        // A refusal has to be exactly PermissionDenied; a missing document or a broken connection
        // does not pass as one.
        const auto expected = [](bool ok) {
            return ok ? FirestoreException::Code::Ok : FirestoreException::Code::PermissionDenied;
        };
        EXPECT_EQ(
            code(db.document(QStringLiteral("projects/p/bins/b")).get()), expected(row.reads));
        EXPECT_EQ(code(db.collection(QStringLiteral("projects/p/bins/b/clips")).get()),
            expected(row.reads));
        // The filter on the bin is needed for the readers as well: Firestore refuses a query that
        // could return documents the user may not read, instead of leaving those out.
        EXPECT_EQ(code(db.collection(QStringLiteral("projects/p/comments"))
                           .where(QStringLiteral("binId"), firebase::Query::Operator::Equal,
                               QStringLiteral("b"))
                           .get()),
            expected(row.reads));
        // Changes the description alone, so a permitted write alters neither the readers nor the
        // creator that the following rows depend on.
        EXPECT_EQ(code(db.document(QStringLiteral("projects/p/bins/b"))
                           .update(QVariantMap {
                               { QStringLiteral("description"), QString::fromLatin1(row.who) } })),
            expected(row.edits));
    }
    // Nobody makes himself the creator of a bin.
    EXPECT_EQ(errorOf(as(QStringLiteral("dave"))
                          .document(QStringLiteral("projects/p/bins/b"))
                          .update(QVariantMap {
                              { QStringLiteral("createdBy"), QStringLiteral("dave") } })),
        FirestoreException::Code::PermissionDenied);
    // Bob (a reader) neither deletes the bin nor removes its clips.
    EXPECT_EQ(
        errorOf(as(QStringLiteral("bob")).document(QStringLiteral("projects/p/bins/b")).remove()),
        FirestoreException::Code::PermissionDenied);
    // A Firestore rule for a document does not by itself cover its subcollections, so the clip is
    // tried separately from the bin.
    EXPECT_EQ(errorOf(as(QStringLiteral("bob"))
                          .document(QStringLiteral("projects/p/bins/b/clips/A001"))
                          .remove()),
        FirestoreException::Code::PermissionDenied);
    // A comment is written as oneself, into a bin one reads, and changed by its author alone.
    CommentsRepository bob(as(QStringLiteral("bob")));
    // The comment keeps Alice as its author. Bob reads the bin, so when he adds it, the foreign
    // author is the only ground for the refusal.
    Comment asAlice = Comment::fromJson(utils::SnapshotParsing::withId(
        read(QStringLiteral("projects/p/comments/k1")), QStringLiteral("k1")));
    EXPECT_EQ(errorOf(bob.addComment(asAlice, QStringLiteral("p"))),
        FirestoreException::Code::PermissionDenied);
    // The next two calls go at the stored comment k1 itself, first with a changed text and then to
    // delete it. Bob is refused both, as he is not its author.
    asAlice.text = QStringLiteral("changed by bob");
    EXPECT_EQ(errorOf(bob.updateComment(asAlice, QStringLiteral("p"))),
        FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(errorOf(bob.deleteComment(asAlice, QStringLiteral("p"))),
        FirestoreException::Code::PermissionDenied);
    // The reverse case: Carol writes under her own id, so the refusal has to come from the bin,
    // one that SetUp() never creates.
    Comment intoOther = asAlice;
    intoOther.userId = QStringLiteral("carol");
    intoOther.binId = QStringLiteral("other");
    EXPECT_EQ(errorOf(CommentsRepository(as(QStringLiteral("carol")))
                          .addComment(intoOther, QStringLiteral("p"))),
        FirestoreException::Code::PermissionDenied);
}

// Alice stops sharing the bin with Bob while his comments panel is open: his comment is refused
// by the rules, he is told so, his text stays in the entry row and nothing reaches the handler
// of uncaught errors.
TEST_F(BinsItest, ACommentAfterTheBinIsNoLongerSharedIsToldAndTheTextStays)
{
    // Declared first so that it is in place before the model starts and is destroyed after it, and
    // so covers the model's whole life.
    test_support::UncaughtErrors uncaught;
    // The messenger keeps company with this clock through a pointer, so the clock is declared
    // before it and destroyed after it.
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger(&clock);
    BinCommentsModel::Settings settings;
    settings.messenger = &messenger;
    BinCommentsModel bob(std::make_unique<CommentsRepository>(as(QStringLiteral("bob"))),
        clipOf(QStringLiteral("b")), QStringLiteral("p"), userNamed(QStringLiteral("bob")),
        settings);
    // Bob's model already exists, so it was opened while he could still read the bin. Waiting for
    // the write makes sure his comment meets the new list of readers.
    wait(as(QStringLiteral("alice"))
             .document(QStringLiteral("projects/p/bins/b"))
             .update({ { QStringLiteral("readers"), QVariantList { QStringLiteral("alice") } } }));
    // Both spies are attached before send(), whose outcome arrives later as one of these two
    // signals.
    QSignalSpy sent(&bob, &BinCommentsModel::sent);
    QSignalSpy failed(&bob, &BinCommentsModel::sendFailed);
    bob.send(QStringLiteral("still too dark"));
    ASSERT_TRUE(until([&] { return !failed.isEmpty(); }));
    const QString refused
        = QStringLiteral("You may no longer comment in this bin: the comment was not saved.");
    // The same sentence must go out with the signal and appear in the messenger.
    EXPECT_EQ(failed.first().first().toString(), refused);
    EXPECT_EQ(messenger.text(), refused);
    EXPECT_TRUE(sent.isEmpty());
    // An unhandled error could still surface after the failure signal, so pending work is let run
    // before the collected errors are read.
    settle();
    EXPECT_TRUE(uncaught.texts().empty());
}

TEST_F(BinsItest, CommentsRoundTripToASecondClient)
{
    // Each person has a separate client and repository, so a comment by Alice can reach Bob's
    // cubit only by way of the server.
    CommentsRepository aliceRepository(as(QStringLiteral("alice")));
    CommentsRepository bobRepository(as(QStringLiteral("bob")));
    CommentsCubit alice(clipOf(QStringLiteral("b")), aliceRepository, QStringLiteral("p"),
        userNamed(QStringLiteral("alice")));
    CommentsCubit bob(clipOf(QStringLiteral("b")), bobRepository, QStringLiteral("p"),
        userNamed(QStringLiteral("bob")));
    // Both first lists must be in, so that the comment below is seen as a change to a live list
    // and not as part of the first load.
    ASSERT_TRUE(until([&] {
        return alice.state().is<CommentsState::Loaded>() && bob.state().is<CommentsState::Loaded>();
    }));

    wait(alice.addOrEdit(QStringLiteral("Circle this one")));
    ASSERT_TRUE(until([&] {
        return bob.state().comments().size() == 1 && alice.state().comments().size() == 1;
    }));
    // A copy, since Bob's state is replaced with each new list.
    const Comment seen = bob.state().comments().first();
    EXPECT_EQ(seen.text, u"Circle this one");
    EXPECT_EQ(seen.userId, u"alice");
    // The time is expected in local form once parsed, not in UTC.
    EXPECT_FALSE(seen.createdAt.isUtc());

    // Bob answers while Alice edits her comment: her editing stays.
    alice.editComment(alice.state().comments().first());
    wait(bob.addOrEdit(QStringLiteral("Agreed")));
    // The list with Bob's answer must have arrived first; only then does the next check prove that
    // a new list leaves the editing state alone.
    ASSERT_TRUE(until([&] { return alice.state().comments().size() == 2; }));
    ASSERT_TRUE(alice.state().is<CommentsState::Editing>());
    // The same call that added a comment now changes the one being edited, because the cubit is in
    // Editing. The count therefore stays at 2 and does not become 3.
    wait(alice.addOrEdit(QStringLiteral("Circle this one, please")));
    ASSERT_TRUE(until([&] {
        const auto list = bob.state().comments();
        return list.size() == 2 && list.first().text == u"Circle this one, please";
    }));
    // Saving the edit ends the editing state.
    EXPECT_TRUE(alice.state().is<CommentsState::Loaded>());

    // The last comment is Bob's own answer. He could not delete Alice's, as the rules leave a
    // comment to its author.
    wait(bob.deleteComment(bob.state().comments().last()));
    ASSERT_TRUE(until([&] { return alice.state().comments().size() == 1; }));
}

TEST_F(BinsItest, TheEditorChangesTheReadersWithoutOverwritingOthers)
{
    // An administrator edits here although he is no reader of the bin, which also shows that the
    // editor does not depend on being one.
    BinEditRepository daveRepository(as(QStringLiteral("dave")));
    // The bin as it was on opening, with Alice and Bob as readers. The editor works from this copy
    // while the stored list moves on.
    const Bin opened = Bin::fromJson(utils::SnapshotParsing::withId(
        read(QStringLiteral("projects/p/bins/b")), QStringLiteral("b")));
    BinEditCubit editor(opened, QStringLiteral("p"), daveRepository);
    ASSERT_TRUE(until([&] { return editor.state().is<BinEditState::Loaded>(); }));
    // Points into the editor's state, so it is used only up to updateSelectedUsers(), which may
    // replace that state.
    const auto *loaded = editor.state().as<BinEditState::Loaded>();
    ASSERT_EQ(loaded->projectUsers.size(), 4);
    EXPECT_EQ(loaded->projectUsers.first().id, u"dave"); // "Dave" sorts before "alice"
    EXPECT_EQ(loaded->selectedUsers.size(), 2);

    // While the editor is open, an invitation elsewhere adds Eve.
    BinEditRepository other(as(QStringLiteral("alice")));
    // Comes after the editor has loaded, so the editor's own copy knows nothing of Eve. Writing
    // that copy back whole would remove her.
    wait(other.addUser(QStringLiteral("p"), QStringLiteral("b"), QStringLiteral("eve")));

    // The editor drops Bob and chooses Carol.
    QList<int> chosen;
    // The selection is given as positions in projectUsers and not as ids, so Carol's position has
    // to be looked up.
    for (int i = 0; i < loaded->projectUsers.size(); ++i) {
        if (loaded->projectUsers[i].id == u"carol")
            chosen.append(i);
    }
    // Only Carol is chosen. Bob is dropped by being left out; Alice, who made the bin, is left out
    // as well and is still expected among the readers.
    editor.updateSelectedUsers(chosen);
    // The second argument is the name: "Selects 2" is what the check below reads back from the
    // name field.
    wait(editor.updateBin(QStringLiteral("Seen by Carol"), QStringLiteral("Selects 2")));
    const QVariantMap stored = read(QStringLiteral("projects/p/bins/b"));
    QStringList readers;
    for (const QVariant &r : stored.value(QStringLiteral("readers")).toList())
        readers.append(r.toString());
    // The order of the stored readers is no part of the check, so they are sorted before
    // comparing.
    std::sort(readers.begin(), readers.end());
    // From alice and bob, Eve was added elsewhere, then the editor took Bob out and put Carol in,
    // which leaves alice, carol and eve.
    EXPECT_EQ(readers,
        (QStringList { QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("eve") }));
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), u"Selects 2");

    // Carol reads the bin now; Bob no longer.
    EXPECT_EQ(
        errorOf(as(QStringLiteral("carol")).document(QStringLiteral("projects/p/bins/b")).get()),
        FirestoreException::Code::Ok);
    EXPECT_EQ(
        errorOf(as(QStringLiteral("bob")).document(QStringLiteral("projects/p/bins/b")).get()),
        FirestoreException::Code::PermissionDenied);
}

// On the stack's own project, where kestrane-cloud's functions and its cascade work.
class BinsCloudItest : public ::testing::Test
{
protected:
    // The English texts are loaded once for the suite, before any test builds a model that may
    // show one.
    static void SetUpTestSuite()
    {
        test_support::wait(l10n::S::load(intl::LocaleId(QStringLiteral("en"))));
    }
    void SetUp() override
    {
        // Stands before everything else because the lines after it need the running stack.
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        functions = std::make_shared<repositories::FirebaseMobileCloudFunctionRepository>(
            *cloud->functions);
        stackProject = test_support::LocalStack::get().projectId();
        // The emulator accepts the token "owner" as an administrator that the rules do not bind,
        // so this client can prepare and inspect documents whoever their readers are.
        owner.emplace(test_support::emulatorOptions(stackProject),
            firebase::fixedToken(QStringLiteral("owner")));
    }
    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }
    void wait(QCoro::Task<void> task) { test_support::wait(std::move(task)); }
    bool until(const std::function<bool()> &done)
    {
        // The limit is generous because the conditions waited for here depend on cloud functions
        // that run on the server after a call or a write.
        return test_support::processEventsUntil(done, std::chrono::seconds(30));
    }
    // Unlike owner, this client carries a token minted for one user of the stack's project, so the
    // rules apply to it.
    firebase::Firestore as(const QString &uid)
    {
        return firebase::Firestore(test_support::emulatorOptions(stackProject),
            firebase::fixedToken(mintIdToken(stackProject, uid, uid + QStringLiteral("@x.de"))));
    }
    // Asks as the owner, so false means that the document is gone and not that reading it was
    // refused.
    bool exists(const QString &path) { return wait(owner->document(path).get()).exists(); }

    // Members are destroyed in reverse order, so the function repository, built on the session's
    // functions, gives up its share before the session ends.
    std::optional<test_support::CloudSession> cloud;
    std::shared_ptr<repositories::FirebaseMobileCloudFunctionRepository> functions;
    QString stackProject;
    std::optional<firebase::Firestore> owner;
};

// One story told in order: a project is created, a guest invited, made a reader and invited again,
// and the bin deleted. Each step uses documents left by the steps before it, so they cannot be
// rearranged.
TEST_F(BinsCloudItest, AnInvitedPersonReadsTheBinAndADeletedBinLeavesNothing)
{
    const QString adminUid = cloud->signUp(QStringLiteral("bins-admin"));
    const QString companyId = QStringLiteral("company-") + adminUid;
    // The company has to exist and name the user as an administrator before the function is asked
    // to create a project in it.
    wait(owner->document(QStringLiteral("companies/") + companyId)
             .set({ { QStringLiteral("name"), QStringLiteral("Studio") },
                 { QStringLiteral("admins"), QStringList { adminUid } },
                 { QStringLiteral("staff"), QStringList() } }));
    wait(functions->call(QStringLiteral("create_new_project"),
        { { QStringLiteral("name"), QStringLiteral("Bins") },
            { QStringLiteral("createdOn"), QStringLiteral("2024-05-03T10:30:00.000Z") },
            { QStringLiteral("companyId"), companyId } }));
    // The project id is not taken from the function's answer. The project is found by its list of
    // users, and exactly one is expected for a user who has just signed up.
    const auto projects = wait(
        owner->collection(QStringLiteral("projects"))
            .where(QStringLiteral("users"), firebase::Query::Operator::ArrayContains, adminUid)
            .get());
    ASSERT_EQ(projects.size(), 1);
    const QString projectId = projects.documents.front().id();
    const QString binPath = QStringLiteral("projects/%1/bins/b").arg(projectId);
    // The administrator is the only reader, so the guest's later access can come only from the
    // editor.
    wait(owner->document(binPath).set(
        binDocument(QStringLiteral("Selects"), adminUid, { adminUid })));
    wait(owner->document(binPath + QStringLiteral("/clips/A001"))
             .set(binClipDocument(QStringLiteral("A001"), QStringLiteral("b"))));

    // An invitation makes the person a member, and the editor a reader of the bin.
    authentication::ScaffoldMessenger messenger(nullptr);
    // From the users page first (an internal person), then from the bin's editor.
    users::InviteUserModel invitation(
        projectId, QStringLiteral("Bins"), false, functions, &messenger);
    // Attached before send(): the signal comes later, and its first argument is the id of the
    // invited person, which is read below.
    QSignalSpy invited(&invitation, &users::InviteUserModel::invited);
    const QString email = test_support::LocalStack::uniqueEmail(QStringLiteral("bins-guest"));
    ASSERT_TRUE(invitation.send(QStringLiteral("Gia"), QStringLiteral("Guest"), email));
    ASSERT_TRUE(until([&] { return invited.count() == 1; }));
    const QString guest = invited.first().first().toString();
    ASSERT_FALSE(guest.isEmpty());
    // Reads with a new client on each call, so the answer reflects the readers at that moment. Any
    // Firestore error counts as not being able to read, whatever its code.
    const auto readsBin = [&](const QString &uid) {
        try {
            wait(as(uid).document(binPath).get());
            return true;
        } catch (const FirestoreException &) {
            return false;
        }
    };
    EXPECT_FALSE(readsBin(guest)) << "not yet a reader";
    BinEditRepository editing(as(adminUid));
    const Bin bin = Bin::fromJson(utils::SnapshotParsing::withId(
        wait(owner->document(binPath).get()).data(), QStringLiteral("b")));
    BinEditCubit editor(bin, projectId, editing);
    // Adds the reader straight to the stored bin: the guest can read it right after, with no
    // updateBin() in between.
    wait(editor.addUser(guest));
    EXPECT_TRUE(readsBin(guest));
    // A comment in this bin, so that the deletion at the end has one to remove. It lies under the
    // project and not under the bin, and only its binId ties it to the bin.
    wait(owner->document(QStringLiteral("projects/%1/comments/k1").arg(projectId))
             .set(commentDoc(guest, QStringLiteral("b"))));

    // Invited again from a bin, with every switch off, a member keeps their permissions.
    const QString memberPath = QStringLiteral("projects/%1/users/%2").arg(projectId, guest);
    users::InviteUserModel again(projectId, QStringLiteral("Bins"), true, functions, &messenger);
    QSignalSpy againInvited(&again, &users::InviteUserModel::invited);
    // The same address as before, so the function meets someone who is already a member.
    ASSERT_TRUE(again.send(QStringLiteral("Gia"), QStringLiteral("Guest"), email));
    ASSERT_TRUE(until([&] { return againInvited.count() == 1; }));
    const QVariantMap member = wait(owner->document(memberPath).get()).data();
    // The "dailies" permission dates from the first invitation and must have survived the second.
    EXPECT_TRUE(member.value(QStringLiteral("permissions"))
                    .toMap()
                    .value(QStringLiteral("dailies"))
                    .toBool());
    // A missing field also reads as false here, so the check holds whether the flag is stored as
    // false or not at all.
    EXPECT_FALSE(member.value(QStringLiteral("externalUser")).toBool());

    // Deleting the bin: the server removes its clips and their comments.
    wait(editor.deleteBin(bin));
    // The bin itself is gone as soon as the call returns, so it is checked at once.
    EXPECT_FALSE(exists(binPath));
    // Deleting a Firestore document leaves its subcollections in place. The clips and comments are
    // removed afterwards by the server, so their end is waited for.
    EXPECT_TRUE(until([&] {
        return !exists(binPath + QStringLiteral("/clips/A001"))
            && !exists(QStringLiteral("projects/%1/comments/k1").arg(projectId));
    }));
}

} // namespace
} // namespace kestrane::bins
