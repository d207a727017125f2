/*
 * Checks how local Silverstack data reaches the cloud: first the plain functions that compare
 * field maps, judge clip names and word notifications, then the syncer between a generated
 * database and fake repositories. The fixture runs reader and syncer on one fake clock, so their
 * seconds pass only when a test advances it. After start() has opened the reader and built the
 * syncer, a test either hands job changes straight to it through handle() or lets the reader find
 * them by polling. Results are read from the updates, notifications and deletions that the fakes
 * record.
 */
#include "features/transfer/silverstack_project_syncer.h"

#include "async/testing/run_to_end.h"
#include "features/jobs/testing/fake_jobs_repository.h"
#include "features/projects/testing/project_samples.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/silverstack/time_stamp.h"
#include "features/transfer/testing/fake_kestrane_db.h"
#include "firebase/firestore/value_types.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::processEventsUntil;
using test_support::runToEnd;
using jobs::JobChanges;
using test_support::ScopedLogRecorder;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(GetChangedValuesTest, ComparesFieldByField)
{
    // A valid variant that holds nullptr, unlike the invalid QVariant() of the second case. The
    // first two cases expect null to equal both a missing key and QVariant().
    const QVariant null = QVariant::fromValue(nullptr);
    struct Case {
        const char *name;
        QVariantMap local;
        QVariantMap cloud;
        // The expected fields carry the local value, because the local side wins: 1 against 2
        // gives 1.
        QVariantMap changed;
    };
    // Numbers compare by value across types, so qint64(1) equals 1.0, also inside lists and maps,
    // while the text 1 differs from the number 1. A list or map that differs anywhere comes back
    // whole: x, y against x, z gives x, y and not just y.
    const Case cases[] = {
        { "null against missing", { { s("a"), null } }, { { s("b"), 1 } }, {} },
        { "invalid against null", { { s("a"), QVariant() } }, { { s("a"), null } }, {} },
        { "a value against missing", { { s("a"), 1 } }, { { s("b"), 1 } }, { { s("a"), 1 } } },
        { "null against a value", { { s("a"), null } }, { { s("a"), 1 } }, { { s("a"), null } } },
        { "1 against 1.0", { { s("a"), qint64(1) } }, { { s("a"), 1.0 } }, {} },
        { "1 against 2", { { s("a"), qint64(1) } }, { { s("a"), qint64(2) } },
            { { s("a"), qint64(1) } } },
        { "a text against a number", { { s("a"), s("1") } }, { { s("a"), 1 } },
            { { s("a"), s("1") } } },
        { "lists equal element by element",
            { { s("tags"), QVariantList { s("x"), qint64(2) } } },
            { { s("tags"), QVariantList { s("x"), 2.0 } } }, {} },
        { "lists differ in one element", { { s("tags"), QVariantList { s("x"), s("y") } } },
            { { s("tags"), QVariantList { s("x"), s("z") } } },
            { { s("tags"), QVariantList { s("x"), s("y") } } } },
        { "lists of other lengths", { { s("tags"), QVariantList { s("x") } } },
            { { s("tags"), QVariantList { s("x"), s("x") } } },
            { { s("tags"), QVariantList { s("x") } } } },
        { "a list against a text", { { s("tags"), QVariantList {} } }, { { s("tags"), s("") } },
            { { s("tags"), QVariantList {} } } },
        { "keys only the cloud has", { { s("a"), 1 } },
            { { s("a"), 1 }, { s("rating"), 5 }, { s("h264"), s("x") } }, {} },
        { "timestamps", { { s("d"), QVariant::fromValue(firebase::Timestamp { 5, 0 }) } },
            { { s("d"), QVariant::fromValue(firebase::Timestamp { 5, 0 }) } }, {} },
        { "other timestamps", { { s("d"), QVariant::fromValue(firebase::Timestamp { 5, 0 }) } },
            { { s("d"), QVariant::fromValue(firebase::Timestamp { 6, 0 }) } },
            { { s("d"), QVariant::fromValue(firebase::Timestamp { 5, 0 }) } } },
        { "flags", { { s("f"), true }, { s("g"), false } }, { { s("f"), true }, { s("g"), true } },
            { { s("g"), false } } },
        { "reals", { { s("r"), 0.5 }, { s("t"), 2.0 } }, { { s("r"), 0.25 }, { s("t"), 2.0 } },
            { { s("r"), 0.5 } } },
        { "maps equal by value", { { s("m"), QVariantMap { { s("x"), qint64(1) } } } },
            { { s("m"), QVariantMap { { s("x"), 1.0 } } } }, {} },
        { "maps with another key", { { s("m"), QVariantMap { { s("x"), 1 } } } },
            { { s("m"), QVariantMap { { s("y"), 1 } } } },
            { { s("m"), QVariantMap { { s("x"), 1 } } } } },
        { "keys interleaved", { { s("b"), 1 }, { s("d"), 2 }, { s("f"), 3 } },
            { { s("a"), 0 }, { s("b"), 1 }, { s("c"), 0 }, { s("e"), 0 }, { s("f"), 4 } },
            { { s("d"), 2 }, { s("f"), 3 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CloudDocuments changes = SilverstackProjectSyncer::getChangedValues(
            { { { s("A001"), c.local } }, { { s("A001"), c.cloud } } });
        // A document without a changed field has to be absent from the result, not present with an
        // empty map.
        if (c.changed.isEmpty())
            EXPECT_TRUE(changes.isEmpty()) << changes.size();
        else
            EXPECT_EQ(changes, (CloudDocuments { { s("A001"), c.changed } }));
    }
    // Many documents on both sides, and a few changed ones against a large cloud list: the
    // same answers whichever way the two lists are matched.
    CloudDocuments cloud;
    // The zero-padded names C000 to C039 sort as text in the order of their numbers, so the names
    // added below fall at known places.
    for (int i = 0; i < 40; ++i)
        cloud.insert(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), { { s("n"), i } });
    CloudDocuments all = cloud;
    // C005 is now held by the cloud alone and must not show up in the answer.
    all.remove(s("C005"));
    all.insert(s("C010"), { { s("n"), -1 } });
    // C0105 sorts between C010 and C011, so a walk over both sorted lists has to pass a name the
    // cloud lacks in the middle. D sorts after the cloud's last name and is reached only if the
    // walk goes on once the cloud list has ended.
    all.insert(s("C0105"), { { s("n"), 1 } });
    all.insert(s("D"), { { s("n"), 2 } });
    const CloudDocuments expected { { s("C010"), { { s("n"), -1 } } },
        { s("C0105"), { { s("n"), 1 } } }, { s("D"), { { s("n"), 2 } } } };
    EXPECT_EQ(SilverstackProjectSyncer::getChangedValues({ all, cloud }), expected);
    // Four local documents against 40 in the cloud. C020 holds the same 20 on both sides and drops
    // out, which leaves the three answers expected above.
    CloudDocuments few { { s("C010"), { { s("n"), -1 } } }, { s("C0105"), { { s("n"), 1 } } },
        { s("C020"), { { s("n"), 20 } } }, { s("D"), { { s("n"), 2 } } } };
    EXPECT_EQ(SilverstackProjectSyncer::getChangedValues({ few, cloud }), expected);

    // A document that the cloud lacks comes whole, its nulls included; cloud-only documents
    // are ignored.
    const QVariantMap whole { { s("a"), null }, { s("b"), 2 } };
    EXPECT_EQ(SilverstackProjectSyncer::getChangedValues(
                  { { { s("new"), whole } }, { { s("old"), whole } } }),
        (CloudDocuments { { s("new"), whole } }));
}

// A list long enough to be compared in parts side by side: changes next to the part borders,
// a clip the cloud lacks in each part and cloud-only clips between them come out as they would
// from one walk, in name order.
TEST(GetChangedValuesTest, ALongListComparedInPartsGivesTheSameAnswer)
{
    constexpr int kClips = 40'000;
    // Six digits hold the largest index, 39,999, so name order and index order agree.
    const auto name = [](int i) { return QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')); };
    CloudDocuments local;
    CloudDocuments cloud;
    for (int i = 0; i < kClips; ++i) {
        const QVariantMap fields { { s("n"), qint64(i) }, { s("t"), s("x") } };
        local.insert(name(i), fields);
        // Here n is a double and locally a qint64, and h264 exists only in the cloud. Neither may
        // count as a change, or all 40,000 clips would come out.
        cloud.insert(name(i), { { s("n"), double(i) }, { s("t"), s("x") }, { s("h264"), s("u") } });
        // A001000_cloud_only sorts between A001000 and A001001. The 40 extra names shift the cloud
        // list against the local one, so equal positions in the two lists do not mean equal clips.
        if (i % 1000 == 0)
            cloud.insert(name(i) + s("_cloud_only"), fields);
    }
    CloudDocuments expected;
    // Only t is changed, so the expected entry has t without n. The loop touches 41 clips, from 0
    // to 39,880.
    for (int i = 0; i < kClips; i += 997) { // crosses every border of parts of 5,000
        local[name(i)][s("t")] = s("changed");
        expected.insert(name(i), { { s("t"), s("changed") } });
    }
    // Gives the nine clips 1, 5000, 9999 and so on to 39,993. None of them is a multiple of 997,
    // so no expectation of the loop above is overwritten. As the cloud lacks these clips, all
    // their local fields are expected.
    for (int i = 1; i < kClips; i += 4999) {
        cloud.remove(name(i));
        expected.insert(name(i), local.value(name(i)));
    }
    const CloudDocuments changes = SilverstackProjectSyncer::getChangedValues({ local, cloud });
    EXPECT_EQ(changes, expected);
    // The key lists are compared as sequences, so here the order of the names counts as well as
    // the content.
    EXPECT_EQ(changes.keys(), expected.keys());
}

TEST(WritableClipNameTest, OneDocumentIdWithoutControlCharacters)
{
    // The last two rows mark the length limit: 1,500 is accepted and 1,501 is not. The letter a
    // takes one byte in UTF-8, so these rows do not tell a limit in characters from one in bytes.
    // The row with four underscores has nothing between its leading and trailing pair and is still
    // refused.
    const struct {
        QString name;
        bool writable;
    } cases[] = {
        { QStringLiteral("A001C003_230503_R1AB"), true },
        { QStringLiteral("Take ?&%=+ #1"), true },
        { QString(), false },
        { QStringLiteral("."), false },
        { QStringLiteral(".."), false },
        { QStringLiteral("A001/C003"), false },
        { QStringLiteral("__clip__"), false },
        { QStringLiteral("____"), false },
        { QStringLiteral("A001\nC003"), false },
        { QString(1500, QLatin1Char('a')), true },
        { QString(1501, QLatin1Char('a')), false },
    };
    // Only the first 40 characters go into a failure message, which keeps the two long names
    // readable there.
    for (const auto &c : cases)
        EXPECT_EQ(isWritableClipName(c.name), c.writable) << c.name.left(40).toStdString();
}

TEST(JobNotificationTextTest, BodiesByState)
{
    jobs::JobInfo job;
    job.name = s("A001");
    struct Case {
        jobs::JobType type;
        const char *state;
        const char *body;
    };
    const Case cases[] = {
        { jobs::JobType::CopyJob, "com.pomfort.workState.finishedSuccessfully",
            "Copy job A001 finished successfully" },
        { jobs::JobType::OffloadJob, "com.pomfort.workState.finishedUnsuccessfully",
            "Offload job A001 failed" },
        { jobs::JobType::VerifyJob, "com.pomfort.workState.aborted", "Verify job A001 aborted" },
        { jobs::JobType::Unknown, "com.pomfort.workState.archived", "Unknown A001 toarchived" },
    };
    // One job is reused with its name unchanged, so the bodies differ only through type and state.
    for (const Case &c : cases) {
        job.type = c.type;
        job.stateidentifier = s(c.state);
        EXPECT_EQ(jobNotificationBody(job), s(c.body));
    }
}

// Takes seconds on the Mac time scale, as macNow() returns them, and wraps what parseTimeStamp
// makes of them, so the dates in job() have that function's result type.
QVariant macTime(double seconds)
{
    return QVariant::fromValue(silverstack::parseTimeStamp(seconds));
}

class SyncerTest : public ::testing::Test
{
protected:
    // The clock is declared before defaultClock and therefore exists when it is passed on here.
    // The database is created in the body, when the temporary directory is ready.
    SyncerTest()
        : defaultClock(clock)
    {
        db.emplace(test_support::SilverstackDb::create(
            dir.filePath(QStringLiteral("Project.psdb"))));
    }
    ~SyncerTest() override
    {
        // The syncer is null if a test never called start() or start() gave up early. Otherwise
        // its disposal has to finish while the clock, reader and fakes still exist, which they do
        // until this body ends.
        if (syncer)
            runToEnd(syncer->dispose());
    }

    // Kept out of the constructor so that tests can add rows first, and because ASSERT_TRUE needs
    // a function that returns void. A failed assertion leaves only this method, with the syncer
    // still null.
    void start()
    {
        silverstack::SilverstackProjectDb::Options options;
        options.clock = &clock;
        reader = std::make_shared<silverstack::SilverstackProjectDb>(
            silverstack::SilverstackProject(db->path()), options);
        ASSERT_TRUE(processEventsUntil([&] { return reader->isOpen(); }));
        projects::Project project = projects::Project::empty();
        project.id = s("p1");
        project.name = s("Feature");
        syncer = std::make_unique<SilverstackProjectSyncer>(
            jobsRepository, cloud, reader, SyncProject(project));
    }

    // One poll of the reader, and the wait for its queries.
    template <typename P> void pollUntil(P done)
    {
        // The clock moves on by one second only, then the event loop runs until done holds or the
        // 20 s limit is reached. Tests that count towards the 15-second limit have to include this
        // second.
        clock.advance(1s);
        ASSERT_TRUE(processEventsUntil(done, 20s));
    }

    // The clock counts microseconds, so 2,500,000 ticks become 2.5 s. Subtracting the epoch offset
    // then turns Unix time into the Mac time that the database columns and macTime() take.
    double macNow() const
    {
        return double(clock.now().time_since_epoch().count()) / 1e6
            - double(silverstack::kMacOsEpochSeconds);
    }

    // The job map of the reader for a job.
    QVariantMap job(const char *state, double progress, double startedSecondsAgo)
    {
        // The creation date lies 10 s before the start: a job started 60 s ago was created 70 s
        // ago.
        return { { s("type"), s("CopyJob") }, { s("name"), s("A001") },
            { s("stateidentifier"), s(state) }, { s("progress"), progress },
            { s("creationdate"), macTime(macNow() - startedSecondsAgo - 10) },
            { s("startdate"), macTime(macNow() - startedSecondsAgo) }, { s("readflag"), 0 } };
    }

    // Bypasses the reader and its polling. The call has finished on return, so the fakes can be
    // checked at once, and an exception from the syncer reaches the caller, which the test for the
    // missing job J9 needs.
    void handle(JobChanges changes, silverstack::SilverstackJobs jobs)
    {
        runToEnd(syncer->handleJobChanges(std::move(changes), std::move(jobs)));
    }

    QTemporaryDir dir;
    async::FakeClock clock;
    async::ScopedDefaultClock defaultClock;
    std::optional<test_support::SilverstackDb> db;
    test_support::FakeJobsRepository jobsRepository;
    // Shared with the syncer, so a test can feed documents in as the cloud's answer and read the
    // recorded deletions afterwards.
    std::shared_ptr<test_support::FakeKestraneDb> cloud
        = std::make_shared<test_support::FakeKestraneDb>();
    std::shared_ptr<silverstack::SilverstackProjectDb> reader;
    // Declared last and so destroyed first, before the reader, cloud and repository it was built
    // with.
    std::unique_ptr<SilverstackProjectSyncer> syncer;
};

// The clock runs 1 s, 2 s, 17 s and 17.001 s after the start. Saves happen at 2 s, for the state
// change, and at 17.001 s, for progress alone.
TEST_F(SyncerTest, StateChangesAtOnceOtherChangesEveryFifteenSeconds)
{
    start();
    const silverstack::SilverstackJobs jobs { { s("J1"), job("com.pomfort.workState.started", 0.1, 60) },
        { s("J2"), job("com.pomfort.workState.started", 0.1, 60) } };
    clock.advance(1s);
    handle({ { s("J1"), { { s("progress"), 0.2 } } } }, jobs);
    EXPECT_TRUE(jobsRepository.updates.isEmpty());

    clock.advance(1s);
    handle({ { s("J1"), { { s("stateidentifier"), s("com.pomfort.workState.paused") },
                             { s("progress"), 0.3 } } },
               { s("J2"), { { s("progress"), 0.4 } } } },
        jobs);
    ASSERT_EQ(jobsRepository.updates.size(), 1);
    EXPECT_EQ(jobsRepository.updates[0].first, s("p1"));
    // The progress of J2 came in the same call but has no state change, so it stays behind.
    EXPECT_EQ(jobsRepository.updates[0].second.keys(), QStringList { s("J1") });
    // A state change takes the other changed fields of its job along.
    EXPECT_EQ(jobsRepository.updates[0].second[s("J1")].value(s("progress")), 0.3);

    clock.advance(15s); // exactly 15 s after the save: not yet due
    handle({ { s("J2"), { { s("progress"), 0.5 } } } }, jobs);
    EXPECT_EQ(jobsRepository.updates.size(), 1);
    // The limit has to be exceeded, not just reached, so one millisecond more makes the save due.
    clock.advance(1ms);
    handle({ { s("J2"), { { s("progress"), 0.6 } } } }, jobs);
    ASSERT_EQ(jobsRepository.updates.size(), 2);
    EXPECT_EQ(jobsRepository.updates[1].second[s("J2")].value(s("progress")), 0.6);
    EXPECT_TRUE(jobsRepository.notifications.isEmpty()); // paused and started tell nobody
}

TEST_F(SyncerTest, NotifiesOnceOfAnEndAndNotOfAnOldStart)
{
    ScopedLogRecorder logs;
    start();
    const JobChanges finished { { s("J1"),
        { { s("stateidentifier"), s("com.pomfort.workState.finishedSuccessfully") } } } };
    // Started an hour ago, well inside the 24 hours within which an end is still notified.
    silverstack::SilverstackJobs jobs { { s("J1"),
        job("com.pomfort.workState.finishedSuccessfully", 1.0, 3600) } };
    handle(finished, jobs);
    ASSERT_EQ(jobsRepository.notifications.size(), 1);
    EXPECT_EQ(jobsRepository.notifications[0],
        (jobs::JobNotification { s("Feature"), s("Copy job A001 finished successfully") }));

    // The same end once more (the cloud's document was reset): written, not sent again.
    handle(finished, jobs);
    EXPECT_EQ(jobsRepository.updates.size(), 2);
    EXPECT_EQ(jobsRepository.notifications.size(), 1);
    EXPECT_EQ(logs->messages(s("SilverstackProjectSyncer"), logging::Level::Info)
                  .filter(s("Duplicate notification was not sent: "))
                  .size(),
        1);

    // A job started more than 24 hours ago ends: written, nobody told.
    jobs[s("J2")] = job("com.pomfort.workState.aborted", 0.5, 24 * 3600 + 1);
    // The start lies 86,401 s back, one second beyond 24 hours. The state change is still saved at
    // once; only the notification is dropped.
    handle({ { s("J2"), { { s("stateidentifier"), s("com.pomfort.workState.aborted") } } } }, jobs);
    EXPECT_EQ(jobsRepository.updates.size(), 3);
    EXPECT_EQ(jobsRepository.notifications.size(), 1);

    // A job the reader no longer has fails after its save.
    EXPECT_THROW(handle({ { s("J9"), { { s("stateidentifier"), s("x") } } } }, jobs),
        std::runtime_error);
    // The count rose although the call threw, so the save comes before the lookup of the job.
    EXPECT_EQ(jobsRepository.updates.size(), 4);
    handle(finished, jobs); // the flag was cleared
    // A fifth save shows that the exception did not block later calls.
    EXPECT_EQ(jobsRepository.updates.size(), 5);
}

TEST_F(SyncerTest, AHeldBackProgressIsWrittenWhenTheFifteenSecondsAreOver)
{
    // Dates go in as plain Mac seconds here, because these are database columns and not the
    // reader's map.
    db->addJob(s("J1"),
        { { s("ZPROGRESS"), 0.1 }, { s("ZSTATEIDENTIFIER"), s("com.pomfort.workState.started") },
            { s("ZCREATIONDATE"), macNow() - 60 }, { s("ZSTARTDATE"), macNow() - 50 },
            { s("ZTIMEELAPSED"), 5.0 } });
    start();
    pollUntil([&] { return reader->currentJobs().has_value(); });
    // The cloud holds what the reader read.
    cloud->cloudJobs.add(*reader->currentJobs());
    // Reader and cloud agree at this point, so there is no difference to save.
    EXPECT_TRUE(jobsRepository.updates.isEmpty());

    db->setJobValues(s("J1"), { { s("ZPROGRESS"), 0.2 } });
    pollUntil([&] {
        return reader->currentJobs()->value(s("J1")).value(s("progress")) == QVariant(0.2);
    });
    EXPECT_TRUE(jobsRepository.updates.isEmpty()); // not 15 s since the start

    // The two polls used 2 s, so this brings the time since the start to 16 s, beyond the limit of
    // 15. The check follows without running the event loop, so the save has to happen during the
    // advance itself, with no new change to set it off.
    clock.advance(14s); // nothing else changes
    ASSERT_EQ(jobsRepository.updates.size(), 1);
    EXPECT_EQ(jobsRepository.updates[0].second[s("J1")].value(s("progress")), QVariant(0.2));
}

TEST_F(SyncerTest, DeletesOnlyOnATrustworthyNameList)
{
    ScopedLogRecorder logs;
    db->addClips(3);
    start();
    pollUntil([&] { return reader->currentClipNames().has_value(); });
    const QStringList names = *reader->currentClipNames();
    ASSERT_EQ(names.size(), 3);

    CloudDocuments clips;
    // Clip names end in a file extension and document ids do not: A001.mov is cut at its last dot
    // to A001. With the extension left on, the three local clips would look missing too.
    for (const QString &name : names)
        clips.insert(name.left(name.lastIndexOf(u'.')), {});
    clips.insert(s("GONE"), {});
    cloud->cloudClips.add(clips);
    EXPECT_TRUE(cloud->deletions.isEmpty()); // seen once: looked at again first
    // Five seconds bring the second look. GONE is still missing then, and only now is it deleted.
    clock.advance(5s);
    ASSERT_EQ(cloud->deletions.size(), 1);
    EXPECT_EQ(cloud->deletions[0], QStringList { s("GONE") });

    // 101 clips missing of the 104 the cloud holds: a quarter of them go in one pass, logged.
    for (int i = 0; i < 100; ++i)
        clips.insert(s("X%1").arg(i, 3, 10, QLatin1Char('0')), {});
    cloud->cloudClips.add(clips);
    clock.advance(5s);
    ASSERT_EQ(cloud->deletions.size(), 2);
    // The cloud holds 3 local clips, GONE and 100 more, 104 in all, and a quarter of that is 26.
    // The other 75 missing clips outlast this pass.
    EXPECT_EQ(cloud->deletions[1].size(), 26);
    EXPECT_EQ(logs->messages(s("SilverstackProjectSyncer"), logging::Level::Warning)
                  .filter(s("Deletion cap reached"))
                  .size(),
        1);
}

TEST_F(SyncerTest, AnEmptyDatabaseDeletesNothing)
{
    ScopedLogRecorder logs;
    start();
    // Waits for a list that was read and is empty. Without a value the list would merely be
    // unread, which is a different case.
    pollUntil([&] { return reader->currentClipNames().has_value(); });
    ASSERT_TRUE(reader->currentClipNames()->isEmpty());
    cloud->cloudClips.add({ { s("A001"), {} }, { s("A002"), {} } });
    // Twice the 5 s after which the test above saw its deletion, so a second look alone does not
    // explain that nothing goes.
    clock.advance(10s);
    EXPECT_TRUE(cloud->deletions.isEmpty());
    EXPECT_FALSE(logs->messages(s("SilverstackProjectSyncer"), logging::Level::Warning)
                     .filter(s("nothing is deleted"))
                     .isEmpty());
}

} // namespace
} // namespace kestrane::transfer
