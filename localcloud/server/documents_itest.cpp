// The server functions on the documents and the clip lists that kestrane-cloud keeps in step.
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/functions/testing/cloud_session.h"
#include "http/http_client.h"
#include "seed.h"

#include "documents.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::runToEnd;

namespace
{

// Each test acts as an ordinary user through `cloud` and prepares or checks the stored documents
// through `admin`, which the base fixture provides. `cloud` holds one signed-in user at a time:
// signUp() leaves the new user signed in, so the function calls that follow are made in that
// user's name until signOut(). The helpers write documents under newly generated ids, so tests
// that share the running stack do not meet each other's companies.
class Documents : public test_support::StackDocumentsTest
{
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp() only returns from that function, so it has to be asked
        // about here. Without the check the session would be made in a test that is already
        // skipped.
        StackDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        cloud.emplace();
    }
    QString signUp(const QString &prefix) { return cloud->signUp(prefix); }
    // Writes the company as the administrator and waits for the write, so the document is there
    // when the id is returned. `adminUid` becomes the only entry of "admins"; there is no "staff"
    // list, which lets a test add membership by one route at a time.
    QString newCompany(const QString &adminUid)
    {
        const QString id = generateDocumentId();
        runToEnd(
            admin->document(u"companies/"_qs + id)
                .set({ { u"name"_qs, u"Acme"_qs }, { u"admins"_qs, QVariantList { adminUid } } }));
        return id;
    }
    // A complete argument set that the cloud accepts from a member of the company. Tests of
    // refusals replace one key of it, so a failure can be put down to that key alone.
    QJsonObject projectArgs(const QString &companyId) const
    {
        return { { u"name"_qs, u"Night shoot"_qs }, { u"client"_qs, u"Acme Films"_qs },
            { u"createdOn"_qs, u"2024-05-03T12:00:00.000Z"_qs }, { u"aspectRatio"_qs, 1.77778 },
            { u"companyId"_qs, companyId } };
    }
    // Runs the call to its end and turns the outcome into a comparable text. A call that succeeds
    // gives "(none)", which no error code equals, so an unexpected success shows up as a plain
    // mismatch. Exceptions of other types pass through and fail the test.
    QString failureCode(QCoro::Task<QJsonValue> task)
    {
        try {
            runToEnd(std::move(task));
        } catch (const FunctionsException &e) {
            return e.code();
        }
        return u"(none)"_qs;
    }

    // Empty until SetUp() has got past the skip check; the helpers dereference it without asking.
    std::optional<test_support::CloudSession> cloud;
};

} // namespace

// Follows one project through its life: made by the owner, refused to its sole administrator and
// to a non-member who want to leave, then left by a second member. What is stored is read through
// `admin`, so the test checks the documents and not just the answers.
TEST_F(Documents, CreateAndLeaveAProject)
{
    const QString owner = signUp(u"owner"_qs);
    const QString companyId = newCompany(owner);
    const QJsonValue created = runToEnd(
        cloud->functions->httpsCallable(u"create_new_project"_qs).call(projectArgs(companyId)));
    const QString projectId = created[u"projectId"_qs].toString();
    ASSERT_FALSE(projectId.isEmpty());

    const DocumentSnapshot project = runToEnd(admin->document(u"projects/"_qs + projectId).get());
    ASSERT_TRUE(project.exists());
    EXPECT_EQ(project.data()[u"name"_qs].toString(), u"Night shoot"_qs);
    EXPECT_EQ(project.data()[u"createdOn"_qs].toString(), u"2024-05-03T12:00:00.000Z"_qs);
    EXPECT_EQ(project.data()[u"users"_qs].toList(), QVariantList { owner });
    EXPECT_EQ(project.data()[u"admins"_qs].toList(), QVariantList { owner });
    EXPECT_EQ(project.data()[u"company"_qs].toMap()[u"id"_qs].toString(), companyId);
    // Besides the lists in the project document, each member has a document under the project's
    // "users" whose name is the uid; the creator's must carry the "admin" permission.
    const DocumentSnapshot member
        = runToEnd(admin->document(u"projects/%1/users/%2"_qs.arg(projectId, owner)).get());
    EXPECT_TRUE(member.data()[u"permissions"_qs].toMap()[u"admin"_qs].toBool());

    // The last administrator cannot leave; a second member can.
    EXPECT_EQ(failureCode(cloud->functions->httpsCallable(u"leave_project"_qs)
                              .call(QJsonObject { { u"projectId"_qs, projectId } })),
        u"failed-precondition"_qs);
    // From here the same session speaks for the guest. The owner stays in the project only as an
    // entry of its documents.
    runToEnd(cloud->auth->signOut());
    const QString guest = signUp(u"guest"_qs);
    EXPECT_EQ(failureCode(cloud->functions->httpsCallable(u"leave_project"_qs)
                              .call(QJsonObject { { u"projectId"_qs, projectId } })),
        u"failed-precondition"_qs)
        << "not a member";
    // Membership is held in two places, the project's "users" list and the member's own document
    // below it. Both are written here by hand, and leaving has to undo both, as the checks at the
    // end of the test require. The update replaces the whole list, so the owner must be named
    // again.
    runToEnd(admin->document(u"projects/"_qs + projectId)
                 .update(QVariantMap { { u"users"_qs, QVariantList { owner, guest } } }));
    runToEnd(admin->document(u"projects/%1/users/%2"_qs.arg(projectId, guest))
                 .set({ { u"permissions"_qs, QVariantMap { { u"user"_qs, true } } } }));
    runToEnd(cloud->functions->httpsCallable(u"leave_project"_qs)
                 .call(QJsonObject { { u"projectId"_qs, projectId } }));
    const DocumentSnapshot after = runToEnd(admin->document(u"projects/"_qs + projectId).get());
    EXPECT_EQ(after.data()[u"users"_qs].toList(), QVariantList { owner });
    EXPECT_FALSE(
        runToEnd(admin->document(u"projects/%1/users/%2"_qs.arg(projectId, guest)).get()).exists());
}

// Tries one wrong argument at a time as a user who may create projects, then sends valid arguments
// as a user outside the company and finally with nobody signed in. The order matters, since each
// part relies on who the session holds at that moment.
TEST_F(Documents, ProjectCreationRefusesBadArgumentsAndStrangers)
{
    const QString owner = signUp(u"owner"_qs);
    const QString companyId = newCompany(owner);
    struct Case {
        const char *key;
        QJsonValue value;
        QString code;
    } cases[] = {
        { "name", QJsonValue(5), u"invalid-argument"_qs },
        { "createdOn", QJsonValue(u"yesterday"_qs), u"invalid-argument"_qs },
        { "aspectRatio", QJsonValue(u"16:9"_qs), u"invalid-argument"_qs },
        { "companyId", QJsonValue(u"no-such-company"_qs), u"not-found"_qs },
    };
    for (const Case &c : cases) {
        // A fresh copy on each pass, so the wrong value of the previous case is not carried over.
        // All four keys are already in the set, and insert() replaces their values.
        QJsonObject args = projectArgs(companyId);
        args.insert(QLatin1String(c.key), c.value);
        EXPECT_EQ(failureCode(cloud->functions->httpsCallable(u"create_new_project"_qs).call(args)),
            c.code)
            << c.key;
    }
    // The stranger sends the same valid arguments for an existing company, so only the missing
    // membership is left as a ground for refusal.
    runToEnd(cloud->auth->signOut());
    signUp(u"stranger"_qs);
    EXPECT_EQ(
        failureCode(
            cloud->functions->httpsCallable(u"create_new_project"_qs).call(projectArgs(companyId))),
        u"permission-denied"_qs);
    runToEnd(cloud->auth->signOut());
    EXPECT_EQ(
        failureCode(
            cloud->functions->httpsCallable(u"create_new_project"_qs).call(projectArgs(companyId))),
        u"unauthenticated"_qs);
}

// Membership of a company is what the company holds (its administrators, its staff, its own
// "users" collection), not what a user writes into their own record.
TEST_F(Documents, ACompanyIsNotJoinedByClaimingIt)
{
    const QString owner = signUp(u"owner"_qs);
    const QString companyId = newCompany(owner);
    runToEnd(cloud->auth->signOut());
    const QString claimer = signUp(u"claimer"_qs);
    // A second store client that sends the claimer's own token, so the security rules apply to its
    // writes; `admin` is not held back by them.
    Firestore asClaimer(test_support::stackFirestoreOptions(), cloud->auth->tokenProvider());
    const DocumentReference record = asClaimer.document(u"users/"_qs + claimer);

    // The rules keep the field out of the user's hands, at creation and later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first pass comes before the permitted write at the end of the loop and the second
        // after it, so the field is refused both times. If the write went through, the line after
        // it would record the failure.
        try {
            runToEnd(
                record.set({ { u"firstName"_qs, u"Claire"_qs }, { u"companyId"_qs, companyId } },
                    SetOption::Merge));
            ADD_FAILURE() << "the user wrote their company (attempt " << attempt << ")";
        } catch (const FirestoreException &e) {
            EXPECT_EQ(e.code(), FirestoreException::Code::PermissionDenied);
        }
        // The same write without "companyId" is accepted, which shows that the refusal above was
        // about that field and not about the record as a whole.
        runToEnd(record.set({ { u"firstName"_qs, u"Claire"_qs } }, SetOption::Merge));
    }
    // Nor does the field count where it was written by someone else (as it was for every user of
    // an older data folder).
    runToEnd(admin->document(u"users/"_qs + claimer)
                 .set({ { u"companyId"_qs, companyId } }, SetOption::Merge));
    // At this point the claimer's record does name the company, yet the company itself names the
    // claimer nowhere, and that is what decides.
    EXPECT_EQ(
        failureCode(
            cloud->functions->httpsCallable(u"create_new_project"_qs).call(projectArgs(companyId))),
        u"permission-denied"_qs);
    // The user's own later writes leave the field as it is.
    runToEnd(record.set({ { u"lastName"_qs, u"Claim"_qs } }, SetOption::Merge));

    // The company's own list of its users makes a member; so do its staff.
    runToEnd(admin->document(u"companies/%1/users/%2"_qs.arg(companyId, claimer))
                 .set({ { u"email"_qs, u"claimer@example.test"_qs } }));
    // The call that was refused above now goes through, with no change other than the document
    // under the company's "users".
    EXPECT_EQ(runToEnd(cloud->functions->httpsCallable(u"create_new_project"_qs)
                           .call(projectArgs(companyId)))[u"projectId"_qs]
                  .toString()
                  .isEmpty(),
        false);
    // A second company is needed because the claimer already belongs to the first. Here only the
    // "staff" list can let them in.
    const QString staff = newCompany(owner);
    runToEnd(admin->document(u"companies/"_qs + staff)
                 .update(QVariantMap { { u"staff"_qs, QVariantList { claimer } } }));
    EXPECT_FALSE(runToEnd(cloud->functions->httpsCallable(u"create_new_project"_qs)
                              .call(projectArgs(staff)))[u"projectId"_qs]
                     .toString()
                     .isEmpty());
}

// A malformed id must be told apart from one that merely names nothing: an unknown company gives
// "not-found" in the refusal test, while these give "invalid-argument". All three functions get
// the same ids, and the other arguments are in order, so the id alone is at fault.
TEST_F(Documents, IdsThatNameNoDocumentAreInvalidArguments)
{
    signUp(u"ids"_qs);
    // In turn: empty, a slash that would split the id into two path segments, the two dot names,
    // the double-underscore form that Firestore reserves, and a text of a million characters, far
    // above Firestore's limit of 1500 bytes for an id.
    const QString badIds[] = { u""_qs, u"a/b"_qs, u".."_qs, u"."_qs, u"__reserved__"_qs,
        QString(1000000, QLatin1Char('i')) };
    for (const QString &id : badIds) {
        // Cut to 20 characters, since the longest id would otherwise fill the test's output with a
        // million letters.
        SCOPED_TRACE(id.left(20).toStdString());
        EXPECT_EQ(
            failureCode(
                cloud->functions->httpsCallable(u"create_new_project"_qs).call(projectArgs(id))),
            u"invalid-argument"_qs);
        EXPECT_EQ(failureCode(cloud->functions->httpsCallable(u"leave_project"_qs)
                                  .call(QJsonObject { { u"projectId"_qs, id } })),
            u"invalid-argument"_qs);
        EXPECT_EQ(
            failureCode(cloud->functions->httpsCallable(u"invite_user"_qs)
                            .call(QJsonObject { { u"projectId"_qs, id },
                                { u"userInfo"_qs,
                                    QJsonObject { { u"email"_qs, u"x@example.test"_qs } } } })),
            u"invalid-argument"_qs);
    }
}

// A name from a request cannot forge a line of kestrane-cloud's log.
TEST_F(Documents, AProjectNameWithALineBreakStaysInItsLogLine)
{
    const QString owner = signUp(u"logger"_qs);
    const QString companyId = newCompany(owner);
    QJsonObject args = projectArgs(companyId);
    // The name carries a line feed, a carriage return and a terminal escape sequence that erases a
    // line. The hexadecimal escape ends at the bracket, which is no hex digit, so exactly one
    // escape character is in the text.
    args[u"name"_qs] = u"Night\nkestrane-cloud: forged line\r\x1b[2K"_qs;
    const QString projectId = runToEnd(
        cloud->functions->httpsCallable(u"create_new_project"_qs).call(args))[u"projectId"_qs]
                                  .toString();
    ASSERT_FALSE(projectId.isEmpty());
    // The shared stack's kestrane-cloud writes its log beside the env file.
    QFile log(QFileInfo(qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV")).absolutePath()
        + u"/cloud.log"_qs);
    // Kept outside the lambda so that the checks below work on the last content that was read,
    // also when the wait ran out.
    QStringList lines;
    // The log belongs to another process, so the line may come some time after the answer. The
    // result of the wait is not used: after ten seconds without the line, the assertions below
    // fail and say whether the file or the line was missing.
    test_support::processEventsUntil(
        [&] {
            if (!log.isOpen() && !log.open(QIODevice::ReadOnly))
                return false;
            // The file stays open between attempts and is read from its start each time, so lines
            // appended since the last attempt are included.
            log.seek(0);
            lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
            return std::any_of(lines.begin(), lines.end(),
                [&](const QString &line) { return line.contains(projectId); });
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(log.isOpen()) << log.fileName().toStdString();
    const auto line = std::find_if(
        lines.begin(), lines.end(), [&](const QString &l) { return l.contains(projectId); });
    ASSERT_NE(line, lines.end()) << "the project's creation is not in the log";
    // The doubled backslashes stand for single ones in the log: the line must show the characters
    // as written escapes, a backslash and an "n" where the name had a line feed, with the whole
    // name on the line that holds the project id.
    EXPECT_TRUE(line->contains(u"(Night\\nkestrane-cloud: forged line\\r\\x1b[2K)"_qs))
        << line->toStdString();
    // The escaped line alone would not rule out a second, raw copy, so every line of the log is
    // looked at.
    for (const QString &l : lines) {
        EXPECT_FALSE(l.startsWith(u"kestrane-cloud: forged line"_qs));
        EXPECT_FALSE(l.contains(QChar(0x1b)));
        EXPECT_FALSE(l.contains(QLatin1Char('\r')));
    }
}

// Drives the follower that runs in the stack's own kestrane-cloud: two clips must yield two list
// items, and a later change and a deletion must each show in the list. The project document is
// written before its clips.
TEST_F(Documents, ClipListFollowsTheClips)
{
    const QString projectId = generateDocumentId();
    const DocumentReference project = admin->document(u"projects/"_qs + projectId);
    runToEnd(project.set(
        { { u"name"_qs, u"Follow"_qs }, { u"createdOn"_qs, u"2024-05-03T12:00:00.000Z"_qs } }));
    const CollectionReference clips = project.collection(u"clips"_qs);
    const CollectionReference basic = project.collection(u"clips_basic"_qs);
    // "rating" is not a key of list items and must not turn up there, while "h264" must appear
    // only as the flag "hasVideo". The second clip has neither "h264" nor "name", so its item has
    // to give "hasVideo" as false and take its name from the document id.
    runToEnd(clips.document(u"A001C001"_qs)
                 .set({ { u"name"_qs, u"A001C001"_qs }, { u"scene"_qs, u"12"_qs },
                     { u"h264"_qs, u"https://example.test/a.mp4"_qs }, { u"rating"_qs, 3 } }));
    runToEnd(
        clips.document(u"A001C002"_qs).set({ { u"scene"_qs, u"12"_qs }, { u"circled"_qs, true } }));

    // Reads the whole collection afresh on each call and keys it by document id, so the checks do
    // not depend on the order of the results.
    auto listed = [&]() {
        std::map<QString, QVariantMap> items;
        for (const DocumentSnapshot &d : runToEnd(basic.get()).documents)
            items[d.id()] = d.data();
        return items;
    };
    // Returns the very items that met the condition, so the caller checks the state it waited for
    // and not a later one. After the time limit it returns one last reading, and the caller's
    // assertions then report what the list did hold.
    auto waitFor = [&](const std::function<bool(const std::map<QString, QVariantMap> &)> &done) {
        // Polled, since the list items are another process's writes; the bound is against a
        // hang only.
        const QDeadlineTimer hang(std::chrono::minutes(1));
        while (!hang.hasExpired()) {
            const auto items = listed();
            if (done(items))
                return items;
            // The condition is never true, so this is a pause of 100 ms between two readings in
            // which events are still handled.
            test_support::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        }
        return listed();
    };

    auto items = waitFor([](const auto &m) { return m.size() == 2; });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[u"A001C001"_qs][u"hasVideo"_qs], QVariant(true));
    EXPECT_FALSE(items[u"A001C001"_qs].contains(u"rating"_qs)) << "details stay in the clip";
    // A missing key would give an invalid QVariant, which does not equal false, so the item must
    // hold the flag explicitly.
    EXPECT_EQ(items[u"A001C002"_qs][u"hasVideo"_qs], QVariant(false));
    EXPECT_EQ(items[u"A001C002"_qs][u"name"_qs].toString(), u"A001C002"_qs);
    EXPECT_EQ(items[u"A001C002"_qs][u"circled"_qs], QVariant(true));

    // A proxy arrives, a clip goes away.
    runToEnd(clips.document(u"A001C002"_qs)
                 .set({ { u"h264"_qs, u"https://example.test/b.mp4"_qs } }, SetOption::Merge));
    runToEnd(clips.document(u"A001C001"_qs).remove());
    // Both changes have to be in the list, since they may arrive one after the other: with the
    // deletion alone the remaining item could still say it has no video. The size is tested first,
    // so begin() is not dereferenced on an empty map.
    items = waitFor([](const auto &m) {
        return m.size() == 1 && m.begin()->second.value(u"hasVideo"_qs).toBool();
    });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->first, u"A001C002"_qs);
    EXPECT_TRUE(items.begin()->second[u"hasVideo"_qs].toBool());
}

// The follower's work on a change is that of the documents it touched: in a project of many clips,
// one changed clip is one list item compared and written, and so is a list item changed by hand.
TEST_F(Documents, TheClipListFollowerWorksOnTheDocumentsThatChanged)
{
    // A store project of the test's own, which the stack's kestrane-cloud does not follow.
    FirestoreOptions options = test_support::stackFirestoreOptions();
    // With a fresh store project the follower below is the only one writing list items, which is
    // what makes exact counts of its work possible.
    options.projectId = u"follower-"_qs + generateDocumentId().toLower().left(10);
    Firestore db(options, fixedToken(u"owner"_qs));
    const DocumentReference project = db.document(u"projects/p1"_qs);
    const CollectionReference clips = project.collection(u"clips"_qs);
    const CollectionReference basic = project.collection(u"clips_basic"_qs);
    constexpr int kClips = 600;
    // Pads to four digits, so 7 becomes "C0007".
    const auto nameOf = [](int i) { return u"C%1"_qs.arg(i, 4, 10, QLatin1Char('0')); };
    // The starts are 0, 250 and 500, giving batches of 250, 250 and 100 clips; std::min cuts the
    // last one at the total.
    for (int start = 0; start < kClips; start += 250) {
        WriteBatch batch = db.batch();
        for (int i = start; i < std::min(start + 250, kClips); ++i)
            batch.set(clips.document(nameOf(i)),
                { { u"scene"_qs, QString::number(i % 7) },
                    { u"h264"_qs, u"https://example.test/p.mp4"_qs } });
        runToEnd(batch.commit());
    }
    runToEnd(project.set({ { u"name"_qs, u"Many clips"_qs } }));

    // The follower keeps a reference to `db`, so it is declared after it and destroyed before it.
    // It runs on this thread's event loop and gets on with its work only while the test waits.
    cloud::ClipsBasicFollower follower(db);
    follower.start();
    const auto item = [&](int i) { return runToEnd(basic.document(nameOf(i)).get()); };
    // Until the list holds every clip and the follower has taken in its own writes.
    ASSERT_TRUE(test_support::processEventsUntil(
        [&] {
            return follower.syncedProjects() == 1 && follower.work().itemsProcessed >= 2 * kClips
                && runToEnd(basic.get()).size() == kClips;
        },
        std::chrono::seconds(60)))
        << "synced " << follower.syncedProjects() << ", processed "
        << follower.work().itemsProcessed << ", written " << follower.work().itemsWritten
        << ", list items " << runToEnd(basic.get()).size();
    // The wait above asks for at least 1200 comparisons: 600 for the clips and 600 more when the
    // follower's own writes come back as changes. Only the first round may write; a higher count
    // here would mean that items already right were written again.
    EXPECT_EQ(follower.work().itemsWritten, kClips);

    struct Change {
        const char *what;
        std::function<void()> make;
        std::function<bool()> followed;
    };
    // Each change touches a different clip, 7 to 10, so none hides the effect of another. Item 8
    // is replaced without merging, which drops "hasVideo", and its return shows the repair. Item 9
    // is already gone when its wait begins, because the removal is run to its end first.
    const std::vector<Change> changes {
        { "a clip's scene",
            [&] {
                runToEnd(
                    clips.document(nameOf(7)).set({ { u"scene"_qs, u"99"_qs } }, SetOption::Merge));
            },
            [&] { return item(7).data().value(u"scene"_qs) == u"99"_qs; } },
        { "a list item changed by hand",
            [&] {
                runToEnd(basic.document(nameOf(8)).set({ { u"scene"_qs, u"x"_qs } }));
            },
            [&] { return item(8).data().value(u"hasVideo"_qs) == QVariant(true); } },
        { "a list item deleted by hand", [&] { runToEnd(basic.document(nameOf(9)).remove()); },
            [&] { return item(9).exists(); } },
        { "a clip deleted", [&] { runToEnd(clips.document(nameOf(10)).remove()); },
            [&] { return !item(10).exists(); } },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // Taken before the change as a copy, so the differences below count this change alone.
        const cloud::ClipsBasicFollower::Work before = follower.work();
        change.make();
        // The list item follows, and the follower has seen its own write come back.
        ASSERT_TRUE(test_support::processEventsUntil(
            [&] {
                // Two comparisons at least: one for the change itself and one for the follower's
                // write coming back. Going on sooner would let that second one fall into the next
                // change's count.
                return change.followed() && follower.syncedProjects() == 1
                    && follower.work().itemsProcessed >= before.itemsProcessed + 2;
            },
            std::chrono::seconds(30)));
        const cloud::ClipsBasicFollower::Work after = follower.work();
        // One write exactly for each change, whether it restores, updates or deletes the item. The
        // comparisons may reach three, one more than the two waited for, but stay far from the 600
        // of the project.
        EXPECT_EQ(after.itemsWritten - before.itemsWritten, 1);
        EXPECT_LE(after.itemsProcessed - before.itemsProcessed, 3);
    }
    // The waits looked at one field each; here the entire item is compared with what its clip
    // yields.
    const DocumentSnapshot changed = item(7);
    EXPECT_EQ(changed.data(),
        cloud::clipListItem(nameOf(7), runToEnd(clips.document(nameOf(7)).get()).data()));
    // 599 remain: clip 10 took its item with it, while items 8 and 9 were put back.
    EXPECT_EQ(runToEnd(basic.get()).size(), kClips - 1);
}

TEST_F(Documents, DemoDataIsSeeded)
{
    if (qEnvironmentVariableIsSet("KESTRANE_NO_SEED"))
        GTEST_SKIP() << "the stack was started without the demo data (KESTRANE_NO_SEED)";
    const User demo = runToEnd(
        cloud->auth->signInWithEmailAndPassword(u"demo@kestrane.app"_qs, u"kestrane-demo"_qs));
    EXPECT_EQ(demo.uid, u"kestrane-demo-user"_qs);
    const DocumentSnapshot user = runToEnd(admin->document(u"users/"_qs + demo.uid).get());
    ASSERT_TRUE(user.exists());
    const QString companyId = user.data()[u"companyId"_qs].toString();
    EXPECT_TRUE(runToEnd(admin->document(u"companies/"_qs + companyId).get()).exists());
    EXPECT_TRUE(user.data()[u"privacy"_qs].toMap().contains(u"dateOfConsent"_qs));

    // Finds the projects by the user's entry in their "users" list, so the demo user's membership
    // is checked along with the projects.
    const QuerySnapshot projects
        = runToEnd(admin->collection(u"projects"_qs)
                       .where(u"users"_qs, Query::Operator::ArrayContains, demo.uid)
                       .get());
    ASSERT_GE(projects.size(), 1);
    // The demo project itself, beside the smaller projects of the other browser layouts.
    QString demoPath;
    // The query may give several projects, so the demo project is picked by the last part of its
    // path. If it is not among them the path stays empty, and the assertion stops the test before
    // a reference is made from it.
    for (const DocumentSnapshot &p : projects.documents)
        if (p.path().endsWith(u"/kestrane-demo-project"_qs))
            demoPath = p.path();
    ASSERT_FALSE(demoPath.isEmpty());
    const DocumentReference project = admin->document(demoPath);
    const QuerySnapshot clips = runToEnd(project.collection(u"clips"_qs).get());
    const QuerySnapshot basic = runToEnd(project.collection(u"clips_basic"_qs).get());
    EXPECT_GE(clips.size(), 4);
    EXPECT_EQ(basic.size(), clips.size());
    QSet<QString> days;
    for (const DocumentSnapshot &c : clips.documents)
        days.insert(c.data()[u"date"_qs].toString());
    EXPECT_GE(days.size(), 2);
    EXPECT_GE(runToEnd(project.collection(u"bins"_qs).get()).size(), 1);

    // The proxy of a clip with video is a playable file behind its download address.
    for (const DocumentSnapshot &c : clips.documents) {
        // Clips without a proxy are passed over, and the loop ends after the first one that has
        // one, so a single download is made.
        const QString h264 = c.data()[u"h264"_qs].toString();
        if (h264.isEmpty())
            continue;
        http::HttpClient client;
        const http::HttpResponse video = runToEnd(client.send(http::HttpRequest::get(QUrl(h264))));
        EXPECT_EQ(video.status, 200);
        // An MP4 file normally begins with a box whose first four bytes are its length and whose
        // next four are its type, "ftyp".
        EXPECT_TRUE(video.body.mid(4, 4) == "ftyp") << "not an MP4 file";
        break;
    }
}

// The large project of the speed checks, here of 600 clips (two full batches and a part) under a
// project of the test's own: every clip's document and its list item as kestrane-cloud keeps it,
// the member, and last the project's document, so that a project that is there is complete;
// seeding it again writes nothing.
// The project's document is there before its first clip (kestrane-cloud removes what lies below a
// missing project document) and gets its own fields after the last.
TEST_F(Documents, TheLargeProjectHoldsEveryClipWithItsListItemUnderItsDocument)
{
    if (qEnvironmentVariableIsSet("KESTRANE_NO_SEED"))
        GTEST_SKIP() << "the stack was started without the demo data (KESTRANE_NO_SEED)";
    constexpr int kCount = 600;
    const QString projectId = u"big-"_qs + generateDocumentId();
    const QString uid = u"kestrane-demo-user"_qs;
    // The seeding runs inside the test, with the administrator's client, and not in the stack's
    // process.
    runToEnd(cloud::seedBigProject(*admin, projectId, uid, u"bucket"_qs, kCount));

    const DocumentReference project = admin->document(u"projects/"_qs + projectId);
    const DocumentSnapshot document = runToEnd(project.get());
    ASSERT_TRUE(document.exists());
    EXPECT_EQ(document.data()[u"name"_qs].toString(), u"Demo Feature (600 clips)"_qs);
    EXPECT_EQ(document.data()[u"users"_qs].toList(), QVariantList { uid });
    EXPECT_FALSE(document.data().contains(QString::fromLatin1(cloud::kSeedingField)));
    EXPECT_TRUE(runToEnd(project.collection(u"users"_qs).document(uid).get()).exists());

    const QuerySnapshot clips = runToEnd(project.collection(u"clips"_qs).get());
    const QuerySnapshot items = runToEnd(project.collection(u"clips_basic"_qs).get());
    ASSERT_EQ(clips.size(), kCount);
    ASSERT_EQ(items.size(), kCount);
    // Items are looked up by id and not by position. For a clip without an item the lookup yields
    // an empty map, which then fails the comparison.
    std::map<QString, QVariantMap> itemOf;
    for (const DocumentSnapshot &item : items.documents)
        itemOf.emplace(item.id(), item.data());
    QSet<QString> days;
    // Firestore returns a collection in the order of its document ids when no other order is asked
    // for. The six padded digits make that the numeric order, so index 0 is "B000001" and index
    // 599 is "B000600".
    for (int i = 0; i < kCount; ++i) {
        const DocumentSnapshot &clip = clips.documents.at(i);
        EXPECT_EQ(clip.id(), u"B%1"_qs.arg(i + 1, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(itemOf[clip.id()], cloud::clipListItem(clip.id(), clip.data()))
            << clip.id().toStdString();
        EXPECT_FALSE(clip.data()[u"h264"_qs].toString().isEmpty()) << clip.id().toStdString();
        // Together the two time checks frame the clips: the project document was created before
        // each of them and last written after each of them.
        EXPECT_LT(clip.updateTime(), document.updateTime()) << clip.id().toStdString();
        EXPECT_LT(document.createTime(), clip.createTime()) << clip.id().toStdString();
        days.insert(clip.data()[u"date"_qs].toString());
    }
    EXPECT_EQ(days.size(), 40);

    // A second seeding that wrote the project document anew would move its update time, so an
    // equal time shows that it was left alone.
    runToEnd(cloud::seedBigProject(*admin, projectId, uid, u"bucket"_qs, kCount));
    EXPECT_EQ(runToEnd(project.get()).updateTime(), document.updateTime());
    EXPECT_EQ(runToEnd(project.collection(u"clips"_qs).get()).size(), kCount);
}

// An invited person gets a user record as the sign-up writes it; a person who has one keeps it.
TEST_F(Documents, AnInvitedPersonGetsAUserRecordAndKeepsTheirOwn)
{
    const QString owner = signUp(u"inviter"_qs);
    const QString companyId = newCompany(owner);
    const QString projectId = runToEnd(cloud->functions->httpsCallable(u"create_new_project"_qs)
                                           .call(projectArgs(companyId)))[u"projectId"_qs]
                                  .toString();
    // Someone who signed up and set their name before.
    test_support::CloudSession other;
    QString otherEmail;
    // The known person signs up in a session of their own, so the inviter stays signed in on
    // `cloud` for the invitations.
    const QString otherUid = other.signUp(u"known"_qs, &otherEmail);
    const QVariantMap own { { u"firstName"_qs, u"Kim"_qs }, { u"lastName"_qs, u"Own"_qs },
        { u"email"_qs, otherEmail } };
    // Written without merging, so the record holds exactly these three fields and can be compared
    // as a whole afterwards.
    runToEnd(admin->document(u"users/"_qs + otherUid).set(own));

    const QString newEmail = test_support::LocalStack::uniqueEmail(u"Invited"_qs);
    struct Case {
        QString email;
        QVariantMap record; // the user record after the invitation
    };
    // Both people are invited under the same first and last name. Only the new one may receive it;
    // the other must still be "Kim Own". The new address has a capital letter in its prefix, and
    // the record is expected to hold it in lower case.
    const Case cases[] = {
        { newEmail,
            { { u"firstName"_qs, u"Ines"_qs }, { u"lastName"_qs, u"Vited"_qs },
                { u"email"_qs, newEmail.toLower() } } },
        { otherEmail, own },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        const QJsonValue answer = runToEnd(
            cloud->functions->httpsCallable(u"invite_user"_qs)
                .call(QJsonObject { { u"projectId"_qs, projectId },
                    { u"userInfo"_qs,
                        QJsonObject { { u"email"_qs, c.email }, { u"firstName"_qs, u"Ines"_qs },
                            { u"lastName"_qs, u"Vited"_qs },
                            { u"permissions"_qs, QJsonObject { { u"dailies"_qs, true } } } } } }));
        const QString uid = answer[u"userId"_qs].toString();
        ASSERT_FALSE(uid.isEmpty());
        const DocumentSnapshot record = runToEnd(admin->document(u"users/"_qs + uid).get());
        ASSERT_TRUE(record.exists());
        // Compares the complete map, so a field too many fails just as a missing or changed one
        // does.
        EXPECT_EQ(record.data(), c.record);
    }
}

// Besides the demo account, the demo company's administrator and its member with "transfers",
// signed in with the passwords the stack printed, members of the company's projects.
TEST_F(Documents, TheDemoCompanysAdministratorAndMemberAreSeeded)
{
    if (qEnvironmentVariableIsSet("KESTRANE_NO_SEED"))
        GTEST_SKIP() << "the stack was started without the demo data (KESTRANE_NO_SEED)";
    QFile file(test_support::LocalStack::get().value(u"KESTRANE_SEEDED_ACCOUNTS"_qs));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the stack names no file of its accounts";
    EXPECT_FALSE(file.permissions().testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup))
        << "the passwords are the owner's only";
    std::map<QString, std::pair<QString, QString>> accounts; // role -> e-mail, password
    // A line counts only if it has exactly three words: role, e-mail and password. The empty piece
    // after a final line break has one word and is passed over.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3)
            accounts[QString::fromUtf8(words[0])]
                = { QString::fromUtf8(words[1]), QString::fromUtf8(words[2]) };
    }
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[u"demo"_qs].first, u"demo@kestrane.app"_qs);

    const QString projectPath = u"projects/kestrane-demo-project"_qs;
    const QVariantMap project = runToEnd(admin->document(projectPath).get()).data();
    const QString companyId = project[u"company"_qs].toMap()[u"id"_qs].toString();
    const QVariantMap company
        = runToEnd(admin->document(u"companies/"_qs + companyId).get()).data();
    struct Expected {
        QString role;
        bool admin;
        QString companyList; // where the company names them
    };
    // The two roles differ in the company list that names them and in the administrator's right;
    // the rest of the loop expects the same of both.
    for (const Expected &e : { Expected { u"administrator"_qs, true, u"admins"_qs },
             Expected { u"member"_qs, false, u"staff"_qs } }) {
        SCOPED_TRACE(e.role.toStdString());
        ASSERT_TRUE(accounts.count(e.role));
        const auto &[email, password] = accounts[e.role];
        // A new session for each role, so the invitation at the end is sent in the name of the
        // person being checked.
        test_support::CloudSession session;
        const User who = runToEnd(session.auth->signInWithEmailAndPassword(email, password));
        const QVariantMap user = runToEnd(admin->document(u"users/"_qs + who.uid).get()).data();
        EXPECT_EQ(user[u"companyId"_qs].toString(), companyId);
        EXPECT_EQ(user[u"email"_qs].toString(), email);
        EXPECT_FALSE(user[u"firstName"_qs].toString().isEmpty());
        EXPECT_TRUE(user[u"terms"_qs].toMap().contains(u"dateOfConsent"_qs));
        EXPECT_TRUE(company[e.companyList].toList().contains(who.uid));
        EXPECT_TRUE(project[u"users"_qs].toList().contains(who.uid));
        EXPECT_EQ(project[u"admins"_qs].toList().contains(who.uid), e.admin);
        const QVariantMap permissions
            = runToEnd(admin->document(projectPath + u"/users/"_qs + who.uid).get())
                  .data()[u"permissions"_qs]
                  .toMap();
        // For the member the permission has to be stored as false: an absent key gives an invalid
        // QVariant, which is not equal to false.
        EXPECT_EQ(permissions[u"admin"_qs], QVariant(e.admin));
        EXPECT_EQ(permissions[u"transfers"_qs], QVariant(true));
        EXPECT_EQ(permissions[u"dailies"_qs], QVariant(true));
        // The administrator's right is the real one: the cloud lets them invite.
        const QString invitation = failureCode(
            session.functions->httpsCallable(u"invite_user"_qs)
                .call(QJsonObject { { u"projectId"_qs, u"kestrane-demo-project"_qs },
                    { u"userInfo"_qs,
                        QJsonObject { { u"email"_qs, accounts[u"demo"_qs].first } } } }));
        // The stored flags are put to use here: the same invitation, of the demo account that
        // already exists, succeeds for the administrator and is refused to the member.
        EXPECT_EQ(invitation, e.admin ? u"(none)"_qs : u"permission-denied"_qs);
    }
}

// The emulator's rules read the claims of kestrane-cloud's ID tokens.
TEST_F(Documents, RulesKnowTheSignedInUserByTheIdToken)
{
    const QString uid = signUp(u"rules"_qs);
    // This client takes its token from the signed-in session, so the rules see the user's own uid
    // and not the administrator.
    Firestore asUser(test_support::stackFirestoreOptions(), cloud->auth->tokenProvider());
    runToEnd(asUser.document(u"users/"_qs + uid)
                 .set({ { u"firstName"_qs, u"Rule"_qs } }, SetOption::Merge));
    EXPECT_EQ(
        runToEnd(asUser.document(u"users/"_qs + uid).get()).data()[u"firstName"_qs].toString(),
        u"Rule"_qs);
    // The same kind of write as the one accepted above, with only the document's name changed, so
    // the refusal comes from whose record it is.
    try {
        runToEnd(asUser.document(u"users/someone-else"_qs)
                     .set({ { u"firstName"_qs, u"Intruder"_qs } }, SetOption::Merge));
        ADD_FAILURE() << "wrote another user's document";
    } catch (const FirestoreException &e) {
        EXPECT_EQ(e.code(), FirestoreException::Code::PermissionDenied);
    }
}
