// The database repository against the local stack, with the document store's rules on.

#include "repositories/database_repository.h"
#include "repositories/testing/cloud_test.h"

namespace kestrane::repositories
{
namespace
{

using firebase::FirestoreException;
using settings::ApiToken;
using test_support::CloudStreamRecorder;

// Gives the tests project "p" with two members: alice, an administrator, and bob, who may only
// comment. The tests act as one of them through as(uid); "eve" has no record here and plays the
// outsider.
class DatabaseRepositoryTest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        put(QStringLiteral("projects/p"), { { QStringLiteral("name"), QStringLiteral("P") } });
        // Alice holds "metadata" but not "download"; the test of permissions relies on both when
        // she changes her own rights.
        put(QStringLiteral("projects/p/users/alice"),
            { { QStringLiteral("firstName"), QStringLiteral("Alice") },
                { QStringLiteral("permissions"),
                    QVariantMap { { QStringLiteral("admin"), true },
                        { QStringLiteral("metadata"), true } } } });
        put(QStringLiteral("projects/p/users/bob"),
            { { QStringLiteral("firstName"), QStringLiteral("Bob") },
                { QStringLiteral("permissions"),
                    QVariantMap { { QStringLiteral("comments"), true } } } });
        // Bob's user record, whose name his comments carry, and a clip he watches.
        put(QStringLiteral("users/bob"),
            { { QStringLiteral("firstName"), QStringLiteral("Bob") } });
        put(QStringLiteral("projects/p/clips/c1"),
            { { QStringLiteral("name"), QStringLiteral("c1") } });
    }
};

// Goes through the user's document, the notification tokens and the device settings in turn,
// acting as alice throughout; bob's documents serve for the refused calls.
TEST_F(DatabaseRepositoryTest, UserDocumentLiveTokensAndSettings)
{
    DatabaseRepository alice(as(QStringLiteral("alice")));
    // The stored "id" differs from the document's name on purpose: the value read must carry
    // "alice", the name in the path.
    put(QStringLiteral("users/alice"),
        { { QStringLiteral("firstName"), QStringLiteral("Alice") },
            { QStringLiteral("id"), QStringLiteral("stored") } });
    CloudStreamRecorder<users::UserInfo> user;
    user.listen(alice.userInfo(QStringLiteral("alice")));
    ASSERT_TRUE(until([&] { return !user.values.empty(); }));
    EXPECT_EQ(user.last().id, QStringLiteral("alice"));
    // An unreadable version is logged and skipped; the next readable one comes.
    put(QStringLiteral("users/alice"), { { QStringLiteral("firstName"), 5 } });
    // The skipped version gives no event, so the warning is the only sign that it arrived. Without
    // this wait the next write could overtake it and the listener might never see the unreadable
    // version.
    ASSERT_TRUE(until([&] {
        return log->count(QStringLiteral("DatabaseRepository"),
                   QStringLiteral("Error parsing user data: "))
            == 1;
    }));
    put(QStringLiteral("users/alice"),
        { { QStringLiteral("firstName"), QStringLiteral("Alicia") } });
    ASSERT_TRUE(until([&] { return user.last().firstName == QStringLiteral("Alicia"); }));
    // Two values for three versions: "Alice" and "Alicia" came through, the one with a number as
    // first name did not.
    EXPECT_EQ(user.values.size(), 2u);
    EXPECT_TRUE(user.errors.empty());

    wait(alice.setNotificationToken(
        QStringLiteral("alice"), QStringLiteral("dev1"), QStringLiteral("t1")));
    wait(alice.setNotificationToken(
        QStringLiteral("alice"), QStringLiteral("dev2"), QStringLiteral("t2")));
    // The token of "dev1" outlives the write for "dev2", which shows that the nested map is merged
    // and not replaced.
    EXPECT_EQ(
        read(QStringLiteral("users/alice")).value(QStringLiteral("notificationTokens")).toMap(),
        (QVariantMap { { QStringLiteral("dev1"), QStringLiteral("t1") },
            { QStringLiteral("dev2"), QStringLiteral("t2") } }));
    // A refused write is logged, not raised.
    wait(alice.setNotificationToken(
        QStringLiteral("bob"), QStringLiteral("dev1"), QStringLiteral("t")));
    // The wait above returned normally, so the log is the only place where the refusal can be
    // seen.
    EXPECT_EQ(
        log->count(QStringLiteral("DatabaseRepository"), QStringLiteral("permission-denied")), 1);

    // Nothing has been saved for this device yet, and a missing document gives an absent result,
    // not an error.
    EXPECT_FALSE(
        wait(alice.getSettings(QStringLiteral("alice"), QStringLiteral("dev1"))).has_value());
    settings::UserSettingsData data;
    data.zoomedIn = true;
    wait(alice.setSettings(QStringLiteral("alice"), QStringLiteral("dev1"), data));
    const QVariantMap stored = read(QStringLiteral("users/alice/settings/dev1"));
    // Seven fields are stored although the test set only one, so toJson writes the defaults too.
    EXPECT_EQ(stored.size(), 7);
    EXPECT_TRUE(stored.value(QStringLiteral("currentProjectId")).isNull());
    wait(alice.setSettingsByKey(
        QStringLiteral("alice"), QStringLiteral("dev1"), QStringLiteral("showTimecode"), false));
    // The result joins both writes: zoomedIn comes from the whole record, showTimecode from the
    // single key merged in afterwards.
    auto read1 = wait(alice.getSettings(QStringLiteral("alice"), QStringLiteral("dev1")));
    ASSERT_TRUE(read1.has_value());
    EXPECT_TRUE(read1->zoomedIn);
    EXPECT_FALSE(read1->showTimecode);
    EXPECT_FALSE(read1->currentProjectId.has_value());

    // Counted before and after, so that the check holds whatever number of such warnings the log
    // already has.
    const int warningsBefore = log->count(
        QStringLiteral("DatabaseRepository"), QStringLiteral("Could not get user settings: "));
    // A string where a boolean belongs. The store accepts it, and only the reading fails: the
    // settings come back absent as a whole, with one more warning.
    wait(alice.setSettingsByKey(QStringLiteral("alice"), QStringLiteral("dev1"),
        QStringLiteral("zoomedIn"), QStringLiteral("yes")));
    EXPECT_FALSE(
        wait(alice.getSettings(QStringLiteral("alice"), QStringLiteral("dev1"))).has_value());
    EXPECT_EQ(log->count(QStringLiteral("DatabaseRepository"),
                  QStringLiteral("Could not get user settings: ")),
        warningsBefore + 1);

    // Another user's settings are refused.
    EXPECT_EQ(errorOf(alice.setSettingsByKey(
                  QStringLiteral("bob"), QStringLiteral("dev1"), QStringLiteral("zoomedIn"), true)),
        FirestoreException::Code::PermissionDenied);
    // Unlike an unreadable document, a refused read is raised, because getSettings awaits it
    // outside its try block.
    EXPECT_EQ(errorOf(alice.getSettings(QStringLiteral("bob"), QStringLiteral("dev1"))),
        FirestoreException::Code::PermissionDenied);
}

// Alice follows the token list live while tokens are added, spoiled and deleted; bob then tries
// the same calls without the right to them.
TEST_F(DatabaseRepositoryTest, ApiTokensAreTheAdministratorsOnly)
{
    DatabaseRepository alice(as(QStringLiteral("alice")));
    CloudStreamRecorder<QList<ApiToken>> tokens;
    tokens.listen(alice.apiTokens(QStringLiteral("p")));
    // The first event is the empty list. Waiting for it makes sure that the listener is running
    // before the first token is added.
    ASSERT_TRUE(until([&] { return !tokens.values.empty(); }));
    EXPECT_TRUE(tokens.last().isEmpty());

    const ApiToken fresh = ApiToken::create();
    EXPECT_EQ(fresh.token.size(), 64);
    // The id stays empty until the store names the document; addApiToken returns the reference
    // that carries it.
    EXPECT_TRUE(fresh.id.isEmpty());
    const firebase::DocumentReference added = wait(alice.addApiToken(QStringLiteral("p"), fresh));
    const QVariantMap stored = read(added.path());
    EXPECT_FALSE(stored.contains(QStringLiteral("id")));
    EXPECT_EQ(stored.value(QStringLiteral("token")).toString(), fresh.token);
    // A token without "writePermission" is left out with one warning.
    put(QStringLiteral("projects/p/apiTokens/bad"),
        { { QStringLiteral("token"), QStringLiteral("x") },
            { QStringLiteral("readPermission"), true } });
    // A list of one could be seen before the bad document arrives, so the wait asks for the
    // warning as well. The count is a minimum, since a later snapshot may parse the same document
    // again.
    ASSERT_TRUE(until([&] {
        return tokens.last().size() == 1
            && log->count(QStringLiteral("SnapshotParsing"), QStringLiteral("Failed to parse "))
            >= 1;
    }));
    // The id was never stored as a field, so it can only have come from the name of the document.
    EXPECT_EQ(tokens.last().first().id, added.id());
    EXPECT_TRUE(tokens.last().first().writePermission);

    // A member who is not an administrator neither reads nor adds nor deletes tokens.
    DatabaseRepository bob(as(QStringLiteral("bob")));
    CloudStreamRecorder<QList<ApiToken>> refused;
    // A refused stream reports through an error event, whereas the refused writes below raise from
    // the awaited task.
    refused.listen(bob.apiTokens(QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !refused.errors.empty(); }));
    EXPECT_EQ(errorOf(bob.addApiToken(QStringLiteral("p"), ApiToken::create())),
        FirestoreException::Code::PermissionDenied);
    // The token is a real one with its stored id, so the call aims at a document that exists.
    EXPECT_EQ(errorOf(bob.deleteApiToken(QStringLiteral("p"), tokens.last().first())),
        FirestoreException::Code::PermissionDenied);

    wait(alice.deleteApiToken(QStringLiteral("p"), tokens.last().first()));
    // The bad document is still in the store; the list is empty because that document is skipped
    // each time.
    ASSERT_TRUE(until([&] { return tokens.last().isEmpty(); }));
}

// Follows the member list as alice while bob loses, regains and again loses the administrator's
// right, and is at last removed. The order counts: the refusals expected for bob need him to be a
// plain member by then.
TEST_F(DatabaseRepositoryTest, MembersPermissionsAndRemoval)
{
    const QVariantList both { QStringLiteral("alice"), QStringLiteral("bob") };
    // Bob starts in "admins" though his member document has no "admin" entry, so taking the right
    // away has something to remove from the list.
    put(QStringLiteral("projects/p"),
        { { QStringLiteral("name"), QStringLiteral("P") }, { QStringLiteral("users"), both },
            { QStringLiteral("admins"), both } });
    // Reads the project's document anew on each call, so every check sees the list as stored at
    // that moment.
    const auto listed = [this](const char *key) {
        return read(QStringLiteral("projects/p")).value(QLatin1String(key)).toStringList();
    };
    DatabaseRepository alice(as(QStringLiteral("alice")));
    CloudStreamRecorder<QList<users::UserInfo>> members;
    members.listen(alice.users(QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !members.values.empty(); }));
    EXPECT_EQ(members.last().size(), 2);

    wait(alice.setUserPermissions(
        QStringLiteral("p"), QStringLiteral("bob"), users::Permission::admin, false));
    // "admin" is added as false beside "comments", which the write did not name and so must keep.
    EXPECT_EQ(
        read(QStringLiteral("projects/p/users/bob")).value(QStringLiteral("permissions")).toMap(),
        (QVariantMap { { QStringLiteral("admin"), false }, { QStringLiteral("comments"), true } }));
    // The project's list of administrators follows in the same write.
    EXPECT_EQ(listed("admins"), QStringList { QStringLiteral("alice") });
    wait(alice.setUserPermissions(
        QStringLiteral("p"), QStringLiteral("bob"), users::Permission::admin, true));
    // arrayUnion appends a missing element at the end, hence alice before bob.
    EXPECT_EQ(listed("admins"), (QStringList { QStringLiteral("alice"), QStringLiteral("bob") }));
    // Makes bob a plain member again; the refusals further down depend on it.
    wait(alice.setUserPermissions(
        QStringLiteral("p"), QStringLiteral("bob"), users::Permission::admin, false));

    // An administrator gives up a right of their own but does not turn one on.
    EXPECT_EQ(errorOf(alice.setUserPermissions(
                  QStringLiteral("p"), QStringLiteral("alice"), users::Permission::download, true)),
        FirestoreException::Code::PermissionDenied);
    // Works in one direction only: "metadata" goes from true to false here, and the call after it,
    // which would turn it back on, is refused.
    wait(alice.setUserPermissions(
        QStringLiteral("p"), QStringLiteral("alice"), users::Permission::metadata, false));
    EXPECT_EQ(errorOf(alice.setUserPermissions(
                  QStringLiteral("p"), QStringLiteral("alice"), users::Permission::metadata, true)),
        FirestoreException::Code::PermissionDenied);
    // Neither refused call left a trace: there is no "download" entry and "metadata" is still
    // false.
    EXPECT_EQ(
        read(QStringLiteral("projects/p/users/alice")).value(QStringLiteral("permissions")).toMap(),
        (QVariantMap { { QStringLiteral("admin"), true }, { QStringLiteral("metadata"), false } }));

    // A member who is not an administrator changes nobody's permissions, not even their own.
    DatabaseRepository bob(as(QStringLiteral("bob")));
    // This batch would change both his member document and the list "admins"; the refusal covers
    // the two together.
    EXPECT_EQ(errorOf(bob.setUserPermissions(
                  QStringLiteral("p"), QStringLiteral("bob"), users::Permission::admin, true)),
        FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(errorOf(bob.removeUser(QStringLiteral("p"), QStringLiteral("alice"))),
        FirestoreException::Code::PermissionDenied);
    // Someone outside the project does not see its members.
    DatabaseRepository eve(as(QStringLiteral("eve")));
    // The refusal comes as an error event on the stream, so the test waits for an error and not
    // for a value.
    CloudStreamRecorder<QList<users::UserInfo>> outside;
    outside.listen(eve.users(QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !outside.errors.empty(); }));

    wait(alice.removeUser(QStringLiteral("p"), QStringLiteral("bob")));
    // The live list drops from two members to one without a new call to users().
    ASSERT_TRUE(until([&] { return members.last().size() == 1; }));
    EXPECT_EQ(listed("users"), QStringList { QStringLiteral("alice") });
    // Bob had already left "admins", so here the removal found nothing to take out and still
    // succeeded.
    EXPECT_EQ(listed("admins"), QStringList { QStringLiteral("alice") });
    // The removed member reads the project no more.
    EXPECT_EQ(errorOf(as(QStringLiteral("bob")).document(QStringLiteral("projects/p")).get()),
        FirestoreException::Code::PermissionDenied);
}

// Takes one comment through creation, editing and deletion while a live list follows it, then logs
// a clip view; all as bob, who has the "comments" permission but is no administrator.
TEST_F(DatabaseRepositoryTest, CommentsAndClipViews)
{
    DatabaseRepository bob(as(QStringLiteral("bob")));
    CloudStreamRecorder<QList<browser::Comment>> comments;
    comments.listen(bob.comments(QStringLiteral("p"), QStringLiteral("c1")));
    ASSERT_TRUE(until([&] { return !comments.values.empty(); }));
    EXPECT_TRUE(comments.last().isEmpty());

    browser::Comment::Fields fields;
    fields.firstName = QStringLiteral("Bob");
    fields.userId = QStringLiteral("bob");
    fields.text = QStringLiteral("first");
    // With no comment id the call makes a new document, whose generated name it does not return.
    wait(bob.createOrEditComment(
        QStringLiteral("p"), QStringLiteral("c1"), browser::Comment(fields), std::nullopt));
    ASSERT_TRUE(until([&] { return comments.last().size() == 1; }));
    // The live list is thus where the test learns the id, which it needs for the edit and the
    // deletion.
    const QString id = *comments.last().first().id();
    // Editing keeps the fields the new map does not hold.
    put(QStringLiteral("projects/p/clips/c1/comments/") + id, [&] {
        // Takes the stored comment as it is and adds one field that the comment's own map does not
        // hold, to see whether the edit leaves it alone.
        QVariantMap m = read(QStringLiteral("projects/p/clips/c1/comments/") + id);
        m.insert(QStringLiteral("extra"), 1);
        return m;
    }());
    fields.text = QStringLiteral("edited");
    wait(bob.createOrEditComment(
        QStringLiteral("p"), QStringLiteral("c1"), browser::Comment(fields), id));
    const QVariantMap edited = read(QStringLiteral("projects/p/clips/c1/comments/") + id);
    EXPECT_EQ(edited.value(QStringLiteral("text")).toString(), QStringLiteral("edited"));
    EXPECT_EQ(edited.value(QStringLiteral("extra")).toInt(), 1);
    // The size is checked with the text: an edit that wrote a second document would give a list of
    // two.
    ASSERT_TRUE(until([&] {
        return comments.last().size() == 1
            && comments.last().first().text() == QStringLiteral("edited");
    }));

    // The map has no "loggedAt", since logClipView adds it itself. The returned reference gives
    // the path under which the record is read back below.
    const auto view = wait(bob.logClipView(QStringLiteral("p"),
        { { QStringLiteral("clipId"), QStringLiteral("c1") },
            { QStringLiteral("userId"), QStringLiteral("bob") },
            { QStringLiteral("startedAt"), QDateTime::currentDateTimeUtc().addSecs(-10) },
            { QStringLiteral("playedSeconds"), qint64(5) } }));
    EXPECT_EQ(read(view.path()).value(QStringLiteral("clipId")).toString(), QStringLiteral("c1"));
    wait(bob.deleteComment(QStringLiteral("p"), QStringLiteral("c1"), id));
    ASSERT_TRUE(until([&] { return comments.last().isEmpty(); }));

    // Eve is not a member of the project. Both calls are awaited writes, so each refusal comes out
    // of the task as an exception, from which errorOf takes the code.
    DatabaseRepository eve(as(QStringLiteral("eve")));
    EXPECT_EQ(errorOf(eve.logClipView(
                  QStringLiteral("p"), { { QStringLiteral("clipId"), QStringLiteral("c1") } })),
        FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(errorOf(eve.createOrEditComment(QStringLiteral("p"), QStringLiteral("c1"),
                  browser::Comment(fields), std::nullopt)),
        FirestoreException::Code::PermissionDenied);
}

} // namespace
} // namespace kestrane::repositories
