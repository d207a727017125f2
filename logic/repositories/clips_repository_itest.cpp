// The clips repository against the local stack, its throttle on a fake clock.

#include "repositories/clips_repository.h"
#include "repositories/testing/cloud_test.h"

namespace kestrane::repositories
{
namespace
{

using browser::ClipBasic;
using firebase::FirestoreException;
using projects::Project;
using test_support::CloudStreamRecorder;

// The fixture for the tests below: project "p" with two members, alice who holds the metadata
// permission and bob who holds none. The documents and the live queries are those of the local
// stack, while the throttle of the repositories runs on the fake clock. A throttle window
// therefore ends only when a test advances the clock, but snapshots arrive in real time and have
// to be waited for.
class ClipsRepositoryTest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        put(QStringLiteral("projects/p"), { { QStringLiteral("name"), QStringLiteral("P") } });
        // Alice sees every clip and rates them.
        put(QStringLiteral("projects/p/users/alice"),
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("metadata"), true },
                    { QStringLiteral("comments"), true } } } });
        put(QStringLiteral("projects/p/users/bob"),
            { { QStringLiteral("permissions"), QVariantMap {} } });
    }
    // Builds the stored form of a clip. Without a value for hasVideo the field is left out, which
    // is another case than a stored false. An invalid camera leaves that field out too, while a
    // null QString is still a valid QVariant, so the field is written with an empty text.
    static QVariantMap clipDoc(
        const QString &name, std::optional<bool> hasVideo = true, QVariant camera = {})
    {
        QVariantMap m { { QStringLiteral("name"), name },
            { QStringLiteral("scene"), QStringLiteral("1") },
            { QStringLiteral("shot"), QStringLiteral("A") },
            { QStringLiteral("take"), QStringLiteral("1") },
            { QStringLiteral("date"), QStringLiteral("20240101") } };
        if (hasVideo)
            m.insert(QStringLiteral("hasVideo"), *hasVideo);
        if (camera.isValid())
            m.insert(QStringLiteral("camera"), camera);
        return m;
    }
    // Writes the same document to both collections: the list items are read from clips_basic, the
    // full records from clips. Tests that need only one of them call put directly.
    void putClip(const QString &name, std::optional<bool> hasVideo = true, QVariant camera = {})
    {
        put(QStringLiteral("projects/p/clips_basic/") + name, clipDoc(name, hasVideo, camera));
        put(QStringLiteral("projects/p/clips/") + name, clipDoc(name, hasVideo, camera));
    }
    // Without permissions this gives the project whose list is filtered to clips with video. The
    // name matters as well, since the repository's log line for an opened stream contains it.
    static Project project(const QString &id, QList<users::Permission> permissions = {})
    {
        Project p = Project::empty();
        p.id = id;
        p.name = QStringLiteral("P");
        p.permissions = std::move(permissions);
        return p;
    }
    static QStringList names(const QList<ClipBasic> &list)
    {
        QStringList n;
        for (const auto &c : list)
            n.append(c.name);
        // Sorted so that the expectations compare which clips are in the list and do not depend on
        // the order of the query.
        n.sort();
        return n;
    }
    // Runs the event loop and, while the condition does not hold, ends one throttle window of
    // the fake clock after each short turn; afterEachWindow sees every window's end.
    bool untilWithWindows(
        const std::function<bool()> &done, const std::function<void()> &afterEachWindow = {})
    {
        // The bound is against a hang only: the emulator is real, and a busy machine slow.
        const QDeadlineTimer hang(std::chrono::minutes(1));
        while (!done() && !hang.hasExpired()) {
            // Real time for the snapshots to arrive before the window is closed. Advancing the
            // clock without this turn could end many windows before the store has answered once.
            test_support::processEventsUntil(done, std::chrono::milliseconds(200));
            // Asked again because the condition may have come true during the turn; then the clock
            // stays where it is and the callback is not run.
            if (!done()) {
                clock.advance(ClipsRepository::kThrottleWindow);
                if (afterEachWindow)
                    afterEachWindow();
            }
        }
        // The condition decides, not the deadline, so a result that arrives in the very last turn
        // still counts.
        return done();
    }

    // The repositories keep a plain pointer to this clock. It is a member of the fixture, so it
    // outlives the repositories, which are locals of the test bodies.
    async::FakeClock clock;
};

// Six documents show which clips reach the list. With the metadata permission the five readable
// ones do; without it the three that have video.
TEST_F(ClipsRepositoryTest, PermissionFilterCameraAndBadDocuments)
{
    putClip(QStringLiteral("A001C001"), true, QStringLiteral("Z"));
    putClip(QStringLiteral("K017C003"), true);
    // The camera field is there but empty. It has to be treated like a missing one, so the
    // expected camera is "B", the first letter of the name.
    putClip(QStringLiteral("B002C001"), true, QString());
    putClip(QStringLiteral("NOVIDEO"), false);
    putClip(QStringLiteral("ABSENT"), std::nullopt);
    QVariantMap bad = clipDoc(QStringLiteral("BAD"));
    // A text where a truth value belongs makes this document unreadable as a list item. Its
    // hasVideo is true, so it passes the filter as well and is dropped by the parsing alone.
    bad.insert(QStringLiteral("circled"), QStringLiteral("yes"));
    put(QStringLiteral("projects/p/clips_basic/BAD"), bad);

    ClipsRepository alice(as(QStringLiteral("alice")), &clock);
    CloudStreamRecorder<QList<ClipBasic>> all;
    all.listen(alice.clips(project(QStringLiteral("p"), { users::Permission::metadata })));
    // The first list comes without any move of the fake clock: the throttle lets the first
    // snapshot through and holds back only what follows in the window.
    ASSERT_TRUE(until([&] { return !all.values.empty(); }));
    EXPECT_EQ(names(all.last()),
        (QStringList { QStringLiteral("A001C001"), QStringLiteral("ABSENT"),
            QStringLiteral("B002C001"), QStringLiteral("K017C003"), QStringLiteral("NOVIDEO") }));
    // One snapshot with one bad document gives one message; the other five clips are still
    // delivered.
    EXPECT_EQ(log->count(QStringLiteral("SnapshotParsing"), QStringLiteral("Failed to parse ")), 1);
    for (const ClipBasic &clip : all.last()) {
        // A stored camera wins over the name: "Z" stays although the name starts with "A".
        // K017C003 has no camera field and gets "K".
        if (clip.name == QStringLiteral("A001C001"))
            EXPECT_EQ(clip.camera, QStringLiteral("Z"));
        if (clip.name == QStringLiteral("K017C003"))
            EXPECT_EQ(clip.camera, QStringLiteral("K"));
        if (clip.name == QStringLiteral("B002C001"))
            EXPECT_EQ(clip.camera, QStringLiteral("B"));
    }

    // Without the metadata permission only clips with video.
    ClipsRepository bob(as(QStringLiteral("bob")), &clock);
    CloudStreamRecorder<QList<ClipBasic>> withVideo;
    withVideo.listen(bob.clips(project(QStringLiteral("p"))));
    ASSERT_TRUE(until([&] { return !withVideo.values.empty(); }));
    // NOVIDEO holds false and ABSENT has no such field; the filter asks for clips with video and
    // leaves out both.
    EXPECT_EQ(names(withVideo.last()),
        (QStringList {
            QStringLiteral("A001C001"), QStringLiteral("B002C001"), QStringLiteral("K017C003") }));
}

// The cache key is made of project id and filter, so the same project gives one stream without the
// metadata permission and another one with it.
TEST_F(ClipsRepositoryTest, CacheSharesOneStreamPerProjectAndFilter)
{
    putClip(QStringLiteral("A001C001"), true);
    putClip(QStringLiteral("NOVIDEO"), false);
    ClipsRepository repo(*admin, &clock);

    // Nothing for the empty and the placeholder project.
    for (const Project &none : { project(QString()), Project::placeholder() }) {
        CloudStreamRecorder<QList<ClipBasic>> r;
        r.listen(repo.clips(none));
        // Checked without a turn of the event loop: the stream ends during the subscription
        // itself, with no list before the end.
        EXPECT_TRUE(r.done);
        EXPECT_TRUE(r.values.empty());
    }
    // These projects are turned away before anything is logged, so neither an opened nor a cached
    // stream is reported.
    EXPECT_TRUE(log->messages(QStringLiteral("ClipsRepository")).isEmpty());

    CloudStreamRecorder<QList<ClipBasic>> first, second;
    first.listen(repo.clips(project(QStringLiteral("p"))));
    second.listen(repo.clips(project(QStringLiteral("p"))));
    // Both requests have the key "p/video". The first opens the stream and the second finds it in
    // the cache, hence one message of each kind.
    EXPECT_EQ(log->count(QStringLiteral("ClipsRepository"),
                  QStringLiteral(
                      "Opening clips stream for project: P, date: null, scene: null, reel: null")),
        1);
    EXPECT_EQ(
        log->count(QStringLiteral("ClipsRepository"), QStringLiteral("Using cached stream")), 1);
    ASSERT_TRUE(until([&] { return !first.values.empty() && !second.values.empty(); }));
    EXPECT_EQ(names(second.last()), QStringList { QStringLiteral("A001C001") });

    // Gaining the metadata permission gives the unfiltered list, not the cached filtered one.
    CloudStreamRecorder<QList<ClipBasic>> gained;
    // The same id with the permission has the key "p/all", which is not in the cache yet. If the
    // key were the id alone, this listener would get the list without NOVIDEO.
    gained.listen(repo.clips(project(QStringLiteral("p"), { users::Permission::metadata })));
    ASSERT_TRUE(until([&] { return !gained.values.empty(); }));
    EXPECT_EQ(names(gained.last()),
        (QStringList { QStringLiteral("A001C001"), QStringLiteral("NOVIDEO") }));

    // A late subscriber gets the latest list at once.
    CloudStreamRecorder<QList<ClipBasic>> late;
    late.listen(repo.clips(project(QStringLiteral("p"))));
    // No event loop turn lies between listening and this check, so the list can only be the one
    // the shared stream has kept.
    ASSERT_FALSE(late.values.empty());
    EXPECT_EQ(names(late.last()), QStringList { QStringLiteral("A001C001") });

    // All leave; a new subscriber opens the query again and gets the current list.
    first.subscription.cancel();
    // All three listeners of the filtered stream have to go, since one that stays would keep its
    // query open. The listener named gained is on the other stream and does not count here.
    second.subscription.cancel();
    late.subscription.cancel();
    putClip(QStringLiteral("C003C001"), true);
    CloudStreamRecorder<QList<ClipBasic>> again;
    again.listen(repo.clips(project(QStringLiteral("p"))));
    // The first list may still be the kept one with a single clip, so the wait is for two:
    // A001C001 and C003C001, without NOVIDEO. Windows are ended meanwhile because the throttle can
    // hold the newer list back.
    ASSERT_TRUE(
        untilWithWindows([&] { return !again.values.empty() && again.last().size() == 2; }));
}

// After every listener left, a new one gets the last list at once, from inside its subscription,
// before the query that opens again has answered; the query's lists follow.
TEST_F(ClipsRepositoryTest, ALateListenerGetsTheLastListAtOnceWhileTheQueryOpensAgain)
{
    putClip(QStringLiteral("A001C001"), true);
    ClipsRepository repo(as(QStringLiteral("alice")), &clock);
    const Project p = project(QStringLiteral("p"), { users::Permission::metadata });
    CloudStreamRecorder<QList<ClipBasic>> first;
    first.listen(repo.clips(p));
    ASSERT_TRUE(until([&] { return !first.values.empty(); }));
    // This was the only listener. The stream stays in the repository's cache and keeps its last
    // list.
    first.subscription.cancel();

    // The collection changes while nobody listens.
    putClip(QStringLiteral("C003C001"), true);
    // Drops the message about the first opening, so that the comparison below sees only what the
    // second subscription logs.
    log->records.clear();
    CloudStreamRecorder<QList<ClipBasic>> late;
    late.listen(repo.clips(p));
    // Must stay directly after listen: with a turn of the event loop in between, the list could
    // just as well come from the reopened query.
    ASSERT_EQ(late.values.size(), 1u) << "the last list, at once";
    EXPECT_EQ(names(late.values[0]), QStringList { QStringLiteral("A001C001") })
        << "the last list, not an answer of the document store";
    EXPECT_EQ(log->messages(QStringLiteral("ClipsRepository")),
        QStringList { QStringLiteral("Using cached stream") })
        << "the cached stream serves it; no new stream was opened";

    // The query opened again and brings the current list after it.
    ASSERT_TRUE(until([&] { return late.values.size() >= 2; }));
    // The kept list is followed by the store's own answer, which holds the clip added while nobody
    // listened.
    EXPECT_EQ(names(late.values[1]),
        (QStringList { QStringLiteral("A001C001"), QStringLiteral("C003C001") }));
}

// Follows the throttle through one quiet window, a burst of changes and the silence after it. A
// window delivers its first list at once and the latest one again at its end.
TEST_F(ClipsRepositoryTest, LiveChangesAreThrottledToFourSecondWindows)
{
    putClip(QStringLiteral("A001C001"), true);
    ClipsRepository repo(as(QStringLiteral("alice")), &clock);
    CloudStreamRecorder<QList<ClipBasic>> lists;
    lists.listen(repo.clips(project(QStringLiteral("p"), { users::Permission::metadata })));
    ASSERT_TRUE(until([&] { return !lists.values.empty(); }));
    ASSERT_EQ(lists.values.size(), 1u);
    // The lone snapshot comes again when its window ends.
    clock.advance(std::chrono::seconds(4));
    // The timer fires inside advance, so the second list is there without a turn of the event
    // loop.
    ASSERT_EQ(lists.values.size(), 2u);
    EXPECT_EQ(lists.values[0], lists.values[1]);

    // A burst of ten changes: at most two lists per window, the latest last.
    size_t atWindowStart = lists.values.size();
    // The largest number of lists seen in one window; atWindowStart moves on at the end of each
    // window.
    size_t mostInOneWindow = 0;
    for (int i = 0; i < 10; ++i)
        put(QStringLiteral("projects/p/clips_basic/X%1").arg(i),
            clipDoc(QStringLiteral("X%1").arg(i)));
    // Eleven is the clip from the start plus X0 to X9.
    ASSERT_TRUE(untilWithWindows([&] { return lists.last().size() == 11; },
        [&] {
            // Runs after the clock was advanced, so the list sent at the window's end is still
            // counted with that window. With 2 lists at its start and 4 now, the window had 2.
            mostInOneWindow = std::max(mostInOneWindow, lists.values.size() - atWindowStart);
            atWindowStart = lists.values.size();
        }));
    // One list at the opening and one at the end. Ten changes without a throttle could give up to
    // ten.
    EXPECT_LE(mostInOneWindow, 2u);
    // Once the changes stop, at most the trailing list of the open window follows; it is the
    // latest one.
    settle();
    clock.advance(std::chrono::seconds(4));
    // Taken after the open window was closed. A further settling and a further window must then
    // add nothing, which shows that the throttle does not repeat an old list for ever.
    const size_t settled = lists.values.size();
    settle();
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(lists.values.size(), settled);
    EXPECT_EQ(lists.last().size(), 11);
}

// Covers the full records, a single clip, a merge into it and a clip that does not exist yet.
TEST_F(ClipsRepositoryTest, ClipWithDetailsAndMerge)
{
    putClip(QStringLiteral("A001C001"), true);
    ClipsRepository repo(as(QStringLiteral("alice")), &clock);
    CloudStreamRecorder<QList<browser::ClipWithDetails>> details;
    details.listen(repo.clipsWithDetails(QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !details.values.empty(); }));
    EXPECT_EQ(details.last().size(), 1);

    CloudStreamRecorder<std::optional<browser::ClipWithDetails>> one;
    one.listen(repo.clip(QStringLiteral("p"), QStringLiteral("A001C001")));
    ASSERT_TRUE(until([&] { return !one.values.empty(); }));
    ASSERT_TRUE(one.last().has_value());
    wait(repo.setClipData(
        QStringLiteral("p"), QStringLiteral("A001C001"), { { QStringLiteral("rating"), 4 } }));
    EXPECT_EQ(
        read(QStringLiteral("projects/p/clips/A001C001")).value(QStringLiteral("rating")).toInt(),
        4);
    // Only the rating was sent. The scene is still there because the write merges; replacing the
    // document would have removed it.
    EXPECT_EQ(
        read(QStringLiteral("projects/p/clips/A001C001")).value(QStringLiteral("scene")).toString(),
        QStringLiteral("1"));

    CloudStreamRecorder<std::optional<browser::ClipWithDetails>> missing;
    missing.listen(repo.clip(QStringLiteral("p"), QStringLiteral("NONE")));
    ASSERT_TRUE(until([&] { return !missing.values.empty(); }));
    // A missing document is delivered as an empty optional, not as an error or as silence, so a
    // listener can tell "not there" from "not answered yet".
    EXPECT_FALSE(missing.last().has_value());
    EXPECT_EQ(log->count(QStringLiteral("ClipsRepository"),
                  QStringLiteral("Failed to parse clip: null\n")),
        1);
    // The stream goes on: the clip appears.
    putClip(QStringLiteral("NONE"), true);
    // The same subscription as before: the missing document did not end the stream.
    ASSERT_TRUE(until([&] { return missing.last().has_value(); }));
}

// The full record is more lenient than the list item: a detail of the wrong kind loses its own
// value, but the clip stays.
TEST_F(ClipsRepositoryTest, ADetailOfTheWrongKindKeepsTheClipInTheListAndTheDetail)
{
    // As an earlier sync wrote it: the shutter as a text, the focal length as a number.
    QVariantMap doc = clipDoc(QStringLiteral("A001C002"));
    doc.insert(QStringLiteral("shutter"), QStringLiteral("180"));
    doc.insert(QStringLiteral("focallength"), 35.0);
    // Written to clips only, the collection both streams of this test read.
    put(QStringLiteral("projects/p/clips/A001C002"), doc);
    ClipsRepository repo(as(QStringLiteral("alice")), &clock);
    CloudStreamRecorder<QList<browser::ClipWithDetails>> details;
    details.listen(repo.clipsWithDetails(QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !details.values.empty(); }));
    ASSERT_EQ(details.last().size(), 1);
    EXPECT_EQ(details.last().first().focalLength, 35.0);
    // The text "180" is not converted. The shutter keeps 0.0, while the focal length next to it is
    // read as usual.
    EXPECT_EQ(details.last().first().shutter, 0.0);

    CloudStreamRecorder<std::optional<browser::ClipWithDetails>> one;
    one.listen(repo.clip(QStringLiteral("p"), QStringLiteral("A001C002")));
    ASSERT_TRUE(until([&] { return !one.values.empty(); }));
    ASSERT_TRUE(one.last().has_value());
    EXPECT_EQ(one.last()->focalLength, 35.0);
}

// A clip has two documents, so a batch of 498 deletions holds 249 clips. The 250 clips here need
// 500 deletions, which makes one full batch and a second one with a single clip.
TEST_F(ClipsRepositoryTest, DeleteClipsInBatchesOf498)
{
    QList<ClipBasic> clips;
    firebase::WriteBatch setup = admin->batch();
    for (int i = 0; i < 250; ++i) {
        // Padded to three digits: C000 to C249.
        const QString name = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
        setup.set(admin->document(QStringLiteral("projects/p/clips_basic/") + name), clipDoc(name));
        setup.set(admin->document(QStringLiteral("projects/p/clips/") + name), clipDoc(name));
        // Only the name is filled in; it is also the id of both documents, and that is enough to
        // delete them.
        ClipBasic c;
        c.name = name;
        clips.append(c);
    }
    wait(setup.commit());
    // Deleting a document in Firestore leaves its subcollections alone. This comment below C000 is
    // there to show that at the end.
    put(QStringLiteral("projects/p/clips/C000/comments/k"),
        { { QStringLiteral("text"), QStringLiteral("stays") } });

    // Someone who is not a member: every batch is refused and the caller is told.
    ClipsRepository eve(as(QStringLiteral("eve")), &clock);
    EXPECT_EQ(errorOf(eve.deleteClips(QStringLiteral("p"), clips)),
        FirestoreException::Code::PermissionDenied);
    EXPECT_TRUE(exists(QStringLiteral("projects/p/clips/C000")));

    // A member without the administrator's right: refused by the rules.
    ClipsRepository bob(as(QStringLiteral("bob")), &clock);
    EXPECT_EQ(errorOf(bob.deleteClips(QStringLiteral("p"), clips)),
        FirestoreException::Code::PermissionDenied);
    EXPECT_TRUE(exists(QStringLiteral("projects/p/clips_basic/C000")));

    // An administrator deletes them.
    put(QStringLiteral("projects/p/users/alice"),
        { { QStringLiteral("permissions"),
            QVariantMap {
                { QStringLiteral("metadata"), true }, { QStringLiteral("admin"), true } } } });
    // Removes what the refused attempts may have logged, so that only the successful deletion is
    // compared.
    log->records.clear();
    ClipsRepository repo(as(QStringLiteral("alice")), &clock);
    wait(repo.deleteClips(QStringLiteral("p"), clips));
    EXPECT_EQ(log->messages(QStringLiteral("ClipsRepository")),
        (QStringList { QStringLiteral("249 clips deleted"), QStringLiteral("1 clips deleted") }));
    EXPECT_TRUE(wait(admin->collection(QStringLiteral("projects/p/clips_basic")).get()).isEmpty());
    // C249 is the 250th clip and so the only one in the second batch; its absence shows that the
    // last, partly filled batch is committed too.
    EXPECT_FALSE(exists(QStringLiteral("projects/p/clips/C249")));
    EXPECT_TRUE(exists(QStringLiteral("projects/p/clips/C000/comments/k")));

    log->records.clear();
    // An empty list is no error: the call completes and reports zero clips.
    wait(repo.deleteClips(QStringLiteral("p"), {}));
    EXPECT_EQ(log->messages(QStringLiteral("ClipsRepository")),
        QStringList { QStringLiteral("0 clips deleted") });
}

} // namespace
} // namespace kestrane::repositories
