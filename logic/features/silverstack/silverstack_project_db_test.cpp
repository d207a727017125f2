/*
 * Runs the project database reader against generated database files, with a fake clock instead of
 * real seconds. A test fills a database, opens a reader on it and collects the events of one
 * stream in a Listener. Polls fall due only when a test moves the clock, while opening, queries
 * and translation finish in real time, so a test moves the clock first and then runs the event
 * loop until the expected event is there. The reader takes its clock and its file from the
 * fixture, so the database has to be made before the reader, and both go before the file is
 * replaced.
 */
#include "features/silverstack/silverstack_project_db.h"

#include "async/error_text.h"
#include "async/testing/run_to_end.h"
#include "features/projects/testing/project_samples.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/silverstack/time_stamp.h"
#include "files/folder_watcher.h"
#include "firebase/firestore/value_types.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::silverstack
{
namespace
{

using namespace std::chrono_literals;
using test_support::ClipSpec;
using test_support::GeneratorOptions;
using test_support::processEventsUntil;
using test_support::ScopedLogRecorder;
using test_support::SilverstackDb;
using test_support::TranscodingColumn;

// The events of one stream.
template <typename T> struct Listener {
    std::vector<T> values;
    QStringList errors;
    // Declared last and so destroyed first, before the two containers its callbacks write to.
    async::Subscription subscription;

    // The callbacks hold this object's address, so a listener must not be moved or copied while it
    // is subscribed. A stream that already has a value can deliver it before this call returns.
    void listenTo(const async::Stream<T> &stream)
    {
        subscription = stream.listen([this](const T &value) { values.push_back(value); },
            [this](std::exception_ptr error) { errors.append(async::describeError(error).text); });
    }
    // Errors count as well, so a wait for the next event also ends when a query fails, and the
    // test can then show the error text instead of running into the timeout.
    size_t events() const { return values.size() + size_t(errors.size()); }
};

class SilverstackProjectDbTest : public ::testing::Test
{
protected:
    // Every call uses the same path in the temporary directory. A test that wants a second
    // database has to drop the reader and the first database and remove the file before it calls
    // this again. The returned reference ends with the next call.
    SilverstackDb &makeDb(const GeneratorOptions &options = {})
    {
        db.emplace(SilverstackDb::create(dir.filePath(QStringLiteral("Project.psdb")), options));
        return *db;
    }

    // Needs the database of makeDb. Returns only once the file is open, as a query that runs
    // earlier delivers an error instead of rows. To replace a reader, reset the old one first: the
    // new one is made before the assignment destroys the old.
    SilverstackProjectDb &makeReader()
    {
        SilverstackProjectDb::Options options;
        options.clock = &clock;
        reader = std::make_unique<SilverstackProjectDb>(SilverstackProject(db->path()), options);
        // The non-fatal form, as a fatal assertion can only stand in a function that returns void.
        EXPECT_TRUE(processEventsUntil([&] { return reader->isOpen(); }));
        return *reader;
    }

    // One poll of the change time; waits for the listener's next event.
    template <typename T> void poll(Listener<T> &listener)
    {
        // Counted before the clock moves, so that an event delivered during the advance is not
        // missed. Use this only where the poll must bring an event: a query whose value equals the
        // one before passes nothing on, and the wait would then fail after 20 seconds.
        const size_t before = listener.events();
        // Exactly the default poll interval, so one call makes one poll fall due.
        clock.advance(1s);
        ASSERT_TRUE(processEventsUntil([&] { return listener.events() > before; }, 20s));
    }

    // Uses up the first poll of the reader with a listener that lives only for this call. A failed
    // query fails the test and gives an empty map.
    ClipDocuments firstClips()
    {
        Listener<ClipDocuments> clips;
        clips.listenTo(reader->clips());
        poll(clips);
        EXPECT_TRUE(clips.errors.isEmpty()) << clips.errors.join(u'\n').toStdString();
        return clips.values.empty() ? ClipDocuments() : clips.values.back();
    }

    // The clock counts microseconds since 1970, the database seconds since 2001, so the count is
    // divided by a million and the distance between the two epochs is taken off.
    double macNow() const
    {
        return double(clock.now().time_since_epoch().count()) / 1e6 - double(kMacOsEpochSeconds);
    }

    // Members are destroyed from the last to the first: the reader goes before the clock it points
    // to, and the database object before the directory that holds its file.
    QTemporaryDir dir;
    async::FakeClock clock;
    std::optional<SilverstackDb> db;
    std::unique_ptr<SilverstackProjectDb> reader;
};

TEST_F(SilverstackProjectDbTest, ReadsTheClipsOfAGeneratedProject)
{
    makeDb().addClips(3);
    ClipSpec audio;
    audio.name = QStringLiteral("SOUND01.wav");
    audio.audio = true;
    db->addClip(audio);
    makeReader();
    const ClipDocuments clips = firstClips();
    // The audio clip is left out, and the keys are the file names without their ending. A QMap
    // gives its keys in sorted order, so the list can be compared as it is.
    ASSERT_EQ(clips.keys(),
        (QStringList { u"A001C00001_240103_R1AB"_qs, u"A001C00002_240103_R1AB"_qs,
            u"A001C00003_240103_R1AB"_qs }));
    const ClipDocument &clip = clips.first();
    EXPECT_EQ(clip.value(u"uid"_qs), test_support::generatedUid(1));
    EXPECT_EQ(clip.value(u"librarypath"_qs), u"Library/Day 1/"_qs);
    EXPECT_EQ(clip.value(u"label"_qs), u"red"_qs);
    EXPECT_EQ(clip.value(u"filesize"_qs), QVariant(qint64(1'000'001)));
    EXPECT_EQ(clip.value(u"tags"_qs), QVariantList { u"day"_qs });
    EXPECT_EQ(clip.value(u"custom1"_qs), u"c1-1"_qs);
    EXPECT_EQ(clip.value(u"timecode"_qs), u"00:00:40:00"_qs);
    EXPECT_FALSE(clip.contains(u"k_collision"_qs));
    // The latest value outlasts the listener that caused the query.
    EXPECT_EQ(reader->currentClips(), clips);
    // Reading clips does not move the mark; it stays at 0 until setLastUpdate is called.
    EXPECT_EQ(reader->lastUpdate(), 0.0);
}

TEST_F(SilverstackProjectDbTest, WithoutOptionalOrTranscodingColumns)
{
    GeneratorOptions options;
    options.optionalColumns = false;
    options.transcoding = TranscodingColumn::None;
    makeDb(options).addClips(1);
    ClipSpec copy;
    copy.name = QStringLiteral("A001C00001_240103_R1AB_proxy.mov");
    copy.transcodedCopy = true;
    db->addClip(copy);
    makeReader();
    const ClipDocuments clips = firstClips();
    // Without a transcoding column the copies cannot be told apart.
    ASSERT_EQ(clips.size(), 2);
    // These keys are absent, not present with a null value. The first entry is the generated clip,
    // because its name is the beginning of the copy's name and so sorts before it.
    for (const char *key : { "tags", "custom1", "custom2", "custom3", "focallength",
             "focusdistance", "ndfilter", "distancetoobject" })
        EXPECT_FALSE(clips.first().contains(QLatin1String(key))) << key;
    EXPECT_EQ(clips.first().value(u"hidden"_qs), QVariant(false));
}

TEST_F(SilverstackProjectDbTest, TranscodedCopiesAreLeftOutByEitherColumn)
{
    for (const TranscodingColumn column : { TranscodingColumn::TranscodedFromVideoVersion,
             TranscodingColumn::UsedAsTargetByTranscodingInfo }) {
        SCOPED_TRACE(int(column));
        // Both rounds use one path, so the reader and the database are let go before the file is
        // removed and made anew with the other column.
        reader.reset();
        db.reset();
        QFile::remove(dir.filePath(QStringLiteral("Project.psdb")));
        GeneratorOptions options;
        options.transcoding = column;
        makeDb(options).addClips(1);
        ClipSpec copy;
        copy.name = QStringLiteral("PROXY.mov");
        copy.transcodedCopy = true;
        db->addClip(copy);
        makeReader();
        EXPECT_EQ(firstClips().keys(), QStringList { u"A001C00001_240103_R1AB"_qs });
    }
}

TEST_F(SilverstackProjectDbTest, ExcludedFoldersAndOnlyThem)
{
    makeDb();
    // The flag tells whether the folder's clip must arrive. Read as a one-character wildcard, as
    // in SQL's LIKE, the underscore of "_ignore" would match the S of "Signorelli", and that of
    // "_exclude_" the X of "Xexclude_Y".
    const std::pair<const char *, bool> folders[] = {
        { "_exclude_old", false }, { "_ignore_tests", false }, { "Transcoded Clips", false },
        { "Transcoded Clips 2", false },
        // "_" is no wildcard: these folders are synced.
        { "Signorelli Interview", true }, { "Xexclude_Y", true },
        { "Day 2/_exclude_", true }, // only folders right below the library are excluded
    };
    int number = 0;
    for (const auto &[folder, synced] : folders) {
        ClipSpec clip;
        clip.name = QStringLiteral("C%1.mov").arg(++number);
        clip.folder = QLatin1String(folder);
        db->addClip(clip);
    }
    makeReader();
    const ClipDocuments clips = firstClips();
    Listener<QStringList> names;
    names.listenTo(reader->clipNames());
    poll(names);
    // Counts from the start again, so that each folder meets the name it was given above: the
    // fourth folder has C4.mov, which must be missing from both streams.
    number = 0;
    for (const auto &[folder, synced] : folders) {
        const QString name = QStringLiteral("C%1").arg(++number);
        EXPECT_EQ(clips.contains(name), synced) << folder;
        // The names keep the ending as stored, while the clip documents are looked up without it.
        EXPECT_EQ(names.values.back().contains(name + QStringLiteral(".mov")), synced) << folder;
    }
}

TEST_F(SilverstackProjectDbTest, ABadRowIsLeftOutAndLogged)
{
    ScopedLogRecorder logs;
    makeDb().addClips(2);
    ClipSpec clip;
    clip.name = QStringLiteral("B001.mov");
    // A null label makes this row unreadable for the translation; the two generated clips must
    // still arrive.
    clip.label = QVariant();
    db->addClip(clip);
    makeReader();
    EXPECT_EQ(firstClips().keys(),
        (QStringList { u"A001C00001_240103_R1AB"_qs, u"A001C00002_240103_R1AB"_qs }));
    // The warning is waited for on its own, as the arrival of the clips does not show that the log
    // has recorded it.
    ASSERT_TRUE(processEventsUntil([&] {
        return !logs->messages(u"Silverstack Translate"_qs, logging::Level::Warning).isEmpty();
    }));
    EXPECT_TRUE(logs->messages(u"Silverstack Translate"_qs, logging::Level::Warning)
                    .first()
                    .contains(u"name: B001.mov"_qs));
}

TEST_F(SilverstackProjectDbTest, NumbersHeldAsTextsReachTheDocumentsAsNumbers)
{
    // The generator holds shutter "0.02", focal length "35" and focus distance "2.5" as texts;
    // one clip's focus distance is "2.5m", which is no number.
    ScopedLogRecorder logs;
    makeDb().addClips(3);
    const QString unitName = u"A001C00002_240103_R1AB"_qs;
    db->setClipValues(db->clipKey(unitName + u".mov"_qs), { { u"ZFOCUSDISTANCE"_qs, u"2.5m"_qs } });
    makeReader();
    Listener<ClipDocuments> clips;
    clips.listenTo(reader->clips());
    poll(clips);
    ASSERT_EQ(clips.values.size(), 1u);
    // A field that is no number costs the clip only that field: all three clips are there, and the
    // one with "2.5m" merely lacks its focus distance.
    ASSERT_EQ(clips.values.back().size(), 3);
    for (const ClipDocument &clip : clips.values.back()) {
        EXPECT_EQ(clip.value(u"shutter"_qs), QVariant(0.02));
        EXPECT_EQ(clip.value(u"focallength"_qs), QVariant(35.0));
        EXPECT_EQ(clip.value(u"asa"_qs).toDouble(), 800.0);
        EXPECT_EQ(clip.value(u"sensorFps"_qs), QVariant(25.0));
        if (clip.value(u"name"_qs).toString() == unitName)
            EXPECT_FALSE(clip.contains(u"focusdistance"_qs));
        else
            EXPECT_EQ(clip.value(u"focusdistance"_qs), QVariant(2.5));
    }
    // A later query of the same project warns no more.
    db->setClipValues(db->clipKey(u"A001C00002_240103_R1AB.mov"_qs),
        { { u"ZUPDATEDAT"_qs, 726'200'000.0 }, { u"ZRATING"_qs, 5 } });
    // The mark is still 0, so the next query translates the clip with "2.5m" again. The new rating
    // makes the result differ from the one before; without it the stream would pass nothing on and
    // the wait would fail.
    clock.advance(1s);
    // A write may take two polls to arrive, so the clock moves a second time only if the first
    // poll brought nothing.
    if (!processEventsUntil([&] { return clips.events() > 1; }, 5s))
        clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return clips.events() > 1; }));
    const QStringList warnings
        = logs->messages(u"Silverstack Translate"_qs, logging::Level::Warning);
    // Counted over both queries: the second meets the same bad text and adds no warning.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.first().contains(u"focusdistance"_qs)) << warnings.first().toStdString();
}

TEST_F(SilverstackProjectDbTest, NamesInTwoFoldersGiveTheNewestClipEveryTime)
{
    ScopedLogRecorder logs;
    makeDb();
    // Returns the row's key, so that a test can change the clip later.
    const auto add = [this](const char *folder, double updated, const char *uid) {
        ClipSpec clip;
        clip.name = QStringLiteral("SAME.mov");
        clip.folder = QLatin1String(folder);
        clip.values = { { u"ZUPDATEDAT"_qs, updated }, { u"ZUID"_qs, QLatin1String(uid) } };
        return db->addClip(clip);
    };
    add("Day 1", 726'200'000.0, "newest");
    const qint64 older = add("Day 2", 726'100'000.0, "older");
    add("Day 3", 726'200'000.0, "made last"); // as new as the first: the later key wins
    makeReader();
    ClipDocuments clips = firstClips();
    ASSERT_EQ(clips.size(), 1);
    // Two clips share the update time 726,200,000, so the one added last wins over the first, and
    // the older clip of Day 2 is out in any case.
    EXPECT_EQ(clips.first().value(u"uid"_qs), u"made last"_qs);
    ASSERT_TRUE(processEventsUntil([&] {
        return !logs->messages(u"ISilverstackRepository"_qs, logging::Level::Warning).isEmpty();
    }));
    EXPECT_TRUE(logs->messages(u"ISilverstackRepository"_qs, logging::Level::Warning)
                    .first()
                    .contains(u"SAME.mov"_qs));

    // 726,300,000 is later than both others, so the choice must now fall on Day 2, although its
    // row was made before that of Day 3.
    db->setClipValues(older, { { u"ZUPDATEDAT"_qs, 726'300'000.0 } });
    // A new reader has no latest value, so the result below can only come from its own query.
    reader.reset();
    makeReader();
    clips = firstClips();
    EXPECT_EQ(clips.first().value(u"uid"_qs), u"older"_qs);
    EXPECT_EQ(clips.first().value(u"librarypath"_qs), u"Library/Day 2/"_qs);
}

TEST_F(SilverstackProjectDbTest, AWriteArrivesWithinTwoPollsAndNoChangeRunsNoQuery)
{
    makeDb().addClips(5);
    makeReader();
    Listener<ClipDocuments> clips;
    clips.listenTo(reader->clips());
    // Leaves the clock one millisecond short of the first poll. The polls below therefore fall due
    // within each advance, not at its end: the first at 1,000 ms while the clock goes to 1,999 ms.
    clock.advance(999ms);
    EXPECT_EQ(reader->queryCount(), 0); // the first poll comes a second after the listener
    poll(clips);
    ASSERT_EQ(clips.values.size(), 1u);
    EXPECT_EQ(clips.values.back().size(), 5);

    // The mark moves on: only clips updated later are read. The next poll reads once more, as a
    // commit may become readable only after the read of its time, and finds none.
    reader->setLastUpdate(726'100'000.0 + 5.0);
    // An empty map differs from the five clips before, so it is passed on and counts as an event.
    poll(clips);
    ASSERT_EQ(clips.values.size(), 2u);
    EXPECT_TRUE(clips.values.back().isEmpty());
    const int queries = reader->queryCount();
    // The repeated read of this change time is used up, so five more polls find the same time and
    // must leave the count alone.
    for (int i = 0; i < 5; ++i)
        clock.advance(1s);
    EXPECT_EQ(reader->queryCount(), queries);

    // The new update time lies above the mark of 726,100,005, so this clip alone is read.
    db->setClipValues(db->clipKey(u"A001C00003_240103_R1AB.mov"_qs),
        { { u"ZUPDATEDAT"_qs, 726'200'000.0 }, { u"ZRATING"_qs, 5 } });
    clock.advance(1s);
    if (!processEventsUntil([&] { return clips.events() > 2; }, 5s))
        clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return clips.events() > 2; }));
    ASSERT_EQ(clips.values.back().keys(), QStringList { u"A001C00003_240103_R1AB"_qs });
    EXPECT_EQ(clips.values.back().first().value(u"ratingImported"_qs), QVariant(qint64(5)));

    // A new listener gets the latest value at once, without a query.
    const int before = reader->queryCount();
    Listener<ClipDocuments> late;
    late.listenTo(reader->clips());
    // Checked without running the event loop: the value has to be delivered within the listen
    // call.
    ASSERT_EQ(late.values.size(), 1u);
    EXPECT_EQ(late.values.front(), clips.values.back());
    EXPECT_EQ(reader->queryCount(), before);
}

// Reads while another connection keeps committing. Every read must give all the clips and no
// error.
TEST_F(SilverstackProjectDbTest, RowsChangedWhileTheReaderRuns)
{
    makeDb().addClips(200);
    makeReader();
    Listener<ClipDocuments> clips;
    clips.listenTo(reader->clips());
    poll(clips);
    test_support::ChangingWriter writer(db->path(), 5ms, 10);
    for (int round = 0; round < 5; ++round) {
        const size_t before = clips.events();
        // rounds() counts a round once its commit has returned, so the last read may have seen
        // round written + 1 already; round written + 2 began after that read.
        const int written = writer.rounds();
        // With 7 rounds counted, the last read may already hold round 8, so the wait lasts until 9
        // are counted. Without it the next read could equal the last one, and no event would come.
        ASSERT_TRUE(processEventsUntil([&] { return writer.rounds() > written + 1; }));
        clock.advance(1s);
        ASSERT_TRUE(processEventsUntil([&] { return clips.events() > before; }));
    }
    writer.stop();
    EXPECT_TRUE(clips.errors.isEmpty()) << clips.errors.join(u'\n').toStdString();
    EXPECT_EQ(clips.values.back().size(), 200); // the mark stays at 0: every clip each time
}

TEST_F(
    SilverstackProjectDbTest, ACommitThatBecomesReadableAfterTheReadOfItsTimeArrivesAtTheNextPoll)
{
    makeDb().addClips(3);
    makeReader();
    Listener<ClipDocuments> clips;
    clips.listenTo(reader->clips());
    const QString name = u"A001C00002_240103_R1AB"_qs;
    const qint64 key = db->clipKey(name + u".mov"_qs);
    // Null until the first value has arrived, then the clip's rating in the latest value.
    const auto rating = [&] {
        return clips.values.empty() ? QVariant()
                                    : clips.values.back().value(name).value(u"ratingImported"_qs);
    };
    // The writer has put its pages into the log and syncs them: the log's time is new, the
    // change not readable yet.
    test_support::HeldCommit commit(db->path(), [key](SilverstackDb &writer) {
        writer.setClipValues(key, { { u"ZUPDATEDAT"_qs, 726'200'000.0 }, { u"ZRATING"_qs, 5 } });
    });
    poll(clips);
    // The poll saw the new change time but could read only the old rating, which is 2.
    ASSERT_EQ(rating(), QVariant(qint64(2)));
    const QString wal = db->path() + u"-wal"_qs;
    const std::optional<qint64> time = files::changeTime(wal);
    commit.release();
    // Shows that the next read is not caused by a new change time: only the repeat at an unchanged
    // time can bring the rating of 5.
    ASSERT_EQ(files::changeTime(wal), time); // the end of the commit leaves the time as it was

    poll(clips);
    EXPECT_EQ(rating(), QVariant(qint64(5)));
    // While the time holds still, no later poll runs a query.
    const int queries = reader->queryCount();
    for (int i = 0; i < 3; ++i)
        clock.advance(1s);
    EXPECT_EQ(reader->queryCount(), queries);
}

// The first result is passed on even when it is empty, so a listener can tell a project without
// clips from one not read yet.
TEST_F(SilverstackProjectDbTest, NoClipsGiveAnEmptyMap)
{
    makeDb();
    makeReader();
    Listener<ClipDocuments> clips;
    clips.listenTo(reader->clips());
    poll(clips);
    ASSERT_EQ(clips.values.size(), 1u);
    EXPECT_TRUE(clips.values.front().isEmpty());
}

TEST_F(SilverstackProjectDbTest, JobsWithTheirRemainingTime)
{
    ScopedLogRecorder logs;
    makeDb();
    // Taken before the poll moves the clock by a second. The ages below are a full day away from
    // the limit of 7 days on either side, so that second does not matter.
    const double now = macNow();
    const QString started = QStringLiteral("com.pomfort.workState.started");
    // Half done after 60 seconds leaves another 60 seconds, which the checks below expect as the
    // number 60 and the text "1min".
    db->addJob(u"half"_qs,
        { { u"ZPROGRESS"_qs, 0.5 }, { u"ZTIMEELAPSED"_qs, 60.0 },
            { u"ZSTATEIDENTIFIER"_qs, started }, { u"ZCREATIONDATE"_qs, now - 60 },
            { u"ZFINISHDATE"_qs, QVariant() } });
    // A progress of 0 gives no rate to reckon with, so the remaining time stays empty, without a
    // warning.
    db->addJob(u"nothing yet"_qs,
        { { u"ZPROGRESS"_qs, 0.0 }, { u"ZTIMEELAPSED"_qs, 3.0 },
            { u"ZSTATEIDENTIFIER"_qs, started }, { u"ZCREATIONDATE"_qs, now - 10 } });
    // A null progress in a started job is the case that is logged; the job is still delivered,
    // with an empty remaining time.
    db->addJob(u"no progress"_qs,
        { { u"ZPROGRESS"_qs, QVariant() }, { u"ZSTATEIDENTIFIER"_qs, started },
            { u"ZCREATIONDATE"_qs, now - 10 } });
    db->addJob(u"done"_qs, { { u"ZCREATIONDATE"_qs, now - 6 * 86'400.0 } },
        test_support::kTranscodeJobEntity);
    db->addJob(u"last week"_qs, { { u"ZCREATIONDATE"_qs, now - 8 * 86'400.0 } });
    makeReader();
    Listener<SilverstackJobs> jobs;
    jobs.listenTo(reader->jobs());
    poll(jobs);
    ASSERT_TRUE(jobs.errors.isEmpty()) << jobs.errors.join(u'\n').toStdString();
    const SilverstackJobs &value = jobs.values.back();
    // The job made 8 days ago is outside the limit, the one made 6 days ago within it. The order
    // is that of the sorted keys, not of the insertion.
    EXPECT_EQ(value.keys(),
        (QStringList { u"done"_qs, u"half"_qs, u"no progress"_qs, u"nothing yet"_qs }));
    const QVariantMap half = value.value(u"half"_qs);
    EXPECT_EQ(half.value(u"remainingSeconds"_qs), QVariant(qint64(60)));
    EXPECT_EQ(half.value(u"remaining"_qs), u"1min"_qs);
    EXPECT_EQ(half.value(u"type"_qs), u"CopyJob"_qs);
    EXPECT_EQ(half.value(u"timeelapsed"_qs), QVariant(60.0));
    // The public id is the key of the map and is not repeated among the job's values.
    EXPECT_FALSE(half.contains(u"publicuid"_qs));
    EXPECT_EQ(
        half.value(u"creationdate"_qs).value<firebase::Timestamp>(), parseTimeStamp(now - 60));
    EXPECT_TRUE(half.value(u"finishdate"_qs).isNull());
    for (const char *id : { "nothing yet", "no progress", "done" }) {
        EXPECT_EQ(value.value(QLatin1String(id)).value(u"remaining"_qs), QString()) << id;
        EXPECT_TRUE(value.value(QLatin1String(id)).value(u"remainingSeconds"_qs).isNull()) << id;
    }
    EXPECT_EQ(value.value(u"done"_qs).value(u"type"_qs), u"TranscodeJob"_qs);
    // Comparing the whole list also shows that no other job caused a warning.
    EXPECT_EQ(logs->messages(u"ISilverstackRepository"_qs, logging::Level::Warning),
        QStringList { u"Job no progress is started without progress or elapsed time"_qs });

    // The limit stays where it was at the first query.
    jobs.subscription.cancel();
    // The clock has not moved since the poll that ran the first query, so its present time less
    // 604,800 seconds, which is 7 days, must be the limit to the microsecond.
    const utils::DateTime limit = reader->jobLimit();
    EXPECT_EQ(limit.microsecondsSinceEpoch(),
        clock.now().time_since_epoch().count() - qint64(604'800) * 1'000'000);
    // Twice the length of the window, so a limit reckoned anew would differ plainly.
    clock.advance(std::chrono::hours(24 * 14));
    EXPECT_EQ(reader->jobLimit(), limit);
}

TEST_F(SilverstackProjectDbTest, ProjectInformationAndNoProjectRow)
{
    makeDb();
    makeReader();
    {
        // The stream takes one listener, so this one is confined to a block and gone before the
        // second one listens.
        Listener<QVariantMap> info;
        info.listenTo(reader->projectInfo());
        poll(info);
        ASSERT_EQ(info.values.size(), 1u);
        // A column without a value keeps its key with a null, as the data wrangler does here.
        EXPECT_EQ(info.values.front(),
            (QVariantMap { { u"name"_qs, u"Feature"_qs }, { u"client"_qs, u"Studio"_qs },
                { u"director"_qs, u"Director"_qs },
                { u"cinematographer"_qs, u"Cinematographer"_qs },
                { u"cameraassistent"_qs, u"Assistant"_qs },
                { u"digitalimagetechnician"_qs, u"DIT"_qs }, { u"datawrangler"_qs, QVariant() },
                { u"location"_qs, u"Berlin"_qs } }));
    }
    db->removeProjectRow();
    Listener<QVariantMap> info;
    info.listenTo(reader->projectInfo());
    poll(info);
    EXPECT_TRUE(info.values.empty());
    // A missing project row is an error, not an empty map. The poll above returns because errors
    // count as events.
    ASSERT_EQ(info.errors.size(), 1);
    EXPECT_TRUE(info.errors.first().contains(u"holds no project information"_qs));
}

TEST_F(SilverstackProjectDbTest, AQueryBeforeTheOpenOrAfterTheCloseFails)
{
    makeDb().addClips(1);
    SilverstackProjectDb::Options options;
    options.clock = &clock;
    options.pollInterval = 0ms; // a poll before the worker thread opened the file
    // A reader of its own, because makeReader would wait for the open. The event loop does not run
    // between here and the first poll.
    SilverstackProjectDb early(SilverstackProject(db->path()), options);
    Listener<ClipDocuments> clips;
    clips.listenTo(early.clips());
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return clips.events() > 0; }));
    ASSERT_EQ(clips.errors.size(), 1);
    EXPECT_TRUE(clips.errors.first().contains(u"is not open yet"_qs));

    makeReader();
    test_support::runToEnd(reader->close());
    Listener<QStringList> names;
    names.listenTo(reader->clipNames());
    // Five poll intervals pass, and the listener gets neither the names nor an error.
    clock.advance(5s);
    EXPECT_EQ(names.events(), 0u); // the polling ended with the close
}

} // namespace
} // namespace kestrane::silverstack
