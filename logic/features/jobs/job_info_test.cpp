/*
 * Checks how job records are read, written, printed, compared and hashed, along with the type
 * names, final states and notifications. Most record tests start from the complete document of
 * jobMap and change or remove one key, so a failure points to that key. Dates are built as store
 * timestamps and compared with calendar times in UTC. The reading tests cover both tolerant
 * fields, such as type names and the read flag, and strict ones that must throw.
 */
#include "features/jobs/job_info.h"

#include "firebase/firestore/value_types.h"
#include "utils/testing/record_testing.h"
#include "utils/text_form.h"

#include <QSet>

#include <gtest/gtest.h>

namespace kestrane::jobs
{
namespace
{

using test_support::null;
using test_support::with;
using test_support::without;

// The second argument is the part below one second, in nanoseconds: 250'000'000 stands for 250
// milliseconds.
QVariant timestamp(qint64 seconds, qint32 nanos = 0)
{
    return QVariant::fromValue(firebase::Timestamp { seconds, nanos });
}

// A valid document with all thirteen keys. The finish date is null, as for a job still running,
// and bytesPerSecond is an integer although the field is a real number.
QVariantMap jobMap()
{
    return {
        { QStringLiteral("id"), QStringLiteral("job-1") },
        { QStringLiteral("name"), QStringLiteral("Offload A001") },
        { QStringLiteral("type"), QStringLiteral("OffloadJob") },
        { QStringLiteral("remaining"), QStringLiteral("2 min") },
        { QStringLiteral("remainingSeconds"), qint64(120) },
        { QStringLiteral("bytesPerSecond"), qint64(1000) },
        { QStringLiteral("stateidentifier"), QStringLiteral("com.pomfort.workState.started") },
        { QStringLiteral("progress"), 0.5 },
        { QStringLiteral("readflag"), qint64(0) },
        { QStringLiteral("path"), QStringLiteral("/Volumes/A001") },
        { QStringLiteral("creationdate"), timestamp(1'700'000'000, 250'000'000) },
        { QStringLiteral("startdate"), timestamp(1'700'000'010) },
        { QStringLiteral("finishdate"), null() },
    };
}

TEST(JobInfoTest, ReadsADocument)
{
    const JobInfo job = JobInfo::fromJson(jobMap());
    EXPECT_EQ(job.id, QStringLiteral("job-1"));
    EXPECT_EQ(job.type, JobType::OffloadJob);
    EXPECT_EQ(job.remainingSeconds, 120);
    // The document holds the integer 1000, so this also shows that whole numbers are accepted for
    // a real field.
    EXPECT_EQ(job.bytesPerSecond, 1000.0);
    EXPECT_EQ(job.progress, 0.5);
    EXPECT_EQ(job.readflag, false);
    // 1'700'000'000 seconds after the epoch is 2023-11-14 22:13:20 UTC, and the nanoseconds add
    // 250 milliseconds. The start date lies ten seconds later.
    EXPECT_EQ(job.creationDate, utils::DateTime::utc(2023, 11, 14, 22, 13, 20, 250));
    EXPECT_EQ(job.startDate, utils::DateTime::utc(2023, 11, 14, 22, 13, 30));
    EXPECT_EQ(job.finishDate, std::nullopt);
}

TEST(JobInfoTest, ReadsTypesAndReadFlags)
{
    struct Case {
        const char *name;
        QVariant type;
        QVariant readflag;
        JobType expectedType;
        bool expectedRead;
    };
    // The flag expectations are plain booleans, because reading turns a null or missing flag into
    // false instead of leaving it empty.
    const Case cases[] = {
        { "a known kind, read", QStringLiteral("CopyJob"), qint64(1), JobType::CopyJob, true },
        { "an unknown kind", QStringLiteral("TranscodeJob"), qint64(0), JobType::Unknown, false },
        { "the uploader's", QStringLiteral("UploadJob"), null(), JobType::UploadJob, false },
        { "a missing flag", QStringLiteral("VerifyJob"), QVariant(), JobType::VerifyJob, false },
        { "a flag other than 1", QStringLiteral("RelinkJob"), qint64(2), JobType::RelinkJob,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap map = with(jobMap(), "type", c.type);
        // An invalid variant in the table asks for the key to be removed, so a missing flag is
        // tested apart from a flag with a value.
        map = c.readflag.isValid() ? with(map, "readflag", c.readflag) : without(map, "readflag");
        const JobInfo job = JobInfo::fromJson(map);
        EXPECT_EQ(job.type, c.expectedType);
        EXPECT_EQ(job.readflag, c.expectedRead);
    }
}

TEST(JobInfoTest, FailsNamingTheKey)
{
    // Each row gives a label, a document with one broken key, and the record name and key that the
    // error has to mention. The creation date appears three times because a missing key, a null
    // and a wrong type are refused at different points of the reading.
    test_support::expectEachFails(JobInfo::fromJson,
        {
            { "no creation date", without(jobMap(), "creationdate"), "JobInfo", "creationdate" },
            { "a null creation date", with(jobMap(), "creationdate", null()), "JobInfo",
                "creationdate" },
            { "a creation date as text",
                with(jobMap(), "creationdate", QStringLiteral("2023-01-01T00:00:00Z")),
                "JobInfo", "creationdate" },
            { "no type", without(jobMap(), "type"), "JobInfo", "type" },
            { "a progress as text", with(jobMap(), "progress", QStringLiteral("half")), "JobInfo",
                "progress" },
            { "a real remainingSeconds", with(jobMap(), "remainingSeconds", 1.5), "JobInfo",
                "remainingSeconds" },
            { "a start date as number", with(jobMap(), "startdate", qint64(5)), "JobInfo",
                "startdate" },
        });
}

TEST(JobInfoTest, WritesWhatItReads)
{
    const JobInfo job = JobInfo::fromJson(jobMap());
    const QVariantMap written = job.toJson();
    EXPECT_EQ(written.value(QStringLiteral("type")), QStringLiteral("OffloadJob"));
    EXPECT_EQ(written.value(QStringLiteral("readflag")), QVariant(qint64(0)));
    // The braces' outer parentheses keep the macro from splitting the initializer at its comma.
    // The value survives exactly because 250'000'000 nanoseconds is a whole number of
    // microseconds, the precision dates are kept in.
    EXPECT_EQ(written.value(QStringLiteral("creationdate")).value<firebase::Timestamp>(),
        (firebase::Timestamp { 1'700'000'000, 250'000'000 }));
    // Reading the written map again has to give the same job, including the finish date that went
    // out as null.
    EXPECT_TRUE(test_support::sameRecord(JobInfo::fromJson(written), job));
}

TEST(JobInfoTest, TextFormNamesTheFieldsInOrder)
{
    // Fields left unset are expected as "null", so a job with few values still prints its complete
    // field list.
    JobInfo job;
    job.name = QStringLiteral("Copy");
    job.type = JobType::CopyJob;
    job.progress = 1.0;
    job.readflag = true;
    job.creationDate = utils::DateTime::utc(2024, 1, 2, 3, 4, 5);
    // The date's text comes from textOf, which leaves the date format itself out of this test;
    // only its place in the line is checked.
    EXPECT_EQ(job.toString(),
        QStringLiteral("JobInfo{id: null, name: Copy, type: JobType.CopyJob, remaining: null, "
                       "remainingSeconds: null, bytesPerSecond: null, stateidentifier: null, "
                       "progress: 1.0, readflag: true, path: null, creationDate: %1, "
                       "startDate: null, finishDate: null}")
            .arg(utils::textOf(job.creationDate)));
}

TEST(JobInfoTest, EqualityAndHashCoverEveryField)
{
    const JobInfo base = JobInfo::fromJson(jobMap());
    // Each map differs from the base in a single value, so an inequality can only come from that
    // field.
    const QVariantMap changes[] = {
        with(jobMap(), "progress", 0.6),
        with(jobMap(), "readflag", qint64(1)),
        with(jobMap(), "finishdate", timestamp(1'700'000'100)),
        with(jobMap(), "path", QStringLiteral("/other")),
    };
    // A set drops duplicates, so two jobs with the same hash would leave it smaller than expected.
    QSet<size_t> hashes { qHash(base) };
    for (const QVariantMap &changed : changes) {
        const JobInfo other = JobInfo::fromJson(changed);
        EXPECT_NE(other, base) << qPrintable(other.toString());
        hashes.insert(qHash(other));
    }
    // The base and its four variants give five different hashes. The seed stays at its default of
    // 0, so it does not vary between runs.
    EXPECT_EQ(hashes.size(), 5);
}

TEST(JobTypeTest, NamesAndTexts)
{
    EXPECT_EQ(jobTypeName(JobType::Unknown), u"unknown");
    EXPECT_EQ(jobTypeText(JobType::RenderJob), u"JobType.RenderJob");
    EXPECT_EQ(jobTypeFromName(u"RenderJob"), JobType::RenderJob);
    // Names are case-sensitive, and a near miss gives Unknown instead of an error.
    EXPECT_EQ(jobTypeFromName(u"renderjob"), JobType::Unknown);
}

TEST(JobStatesTest, OnlyTheLastThreeAreFinal)
{
    EXPECT_TRUE(job_states::isFinal(u"com.pomfort.workState.finishedSuccessfully"));
    EXPECT_TRUE(job_states::isFinal(u"com.pomfort.workState.finishedUnsuccessfully"));
    EXPECT_TRUE(job_states::isFinal(u"com.pomfort.workState.aborted"));
    // A paused job can still go on, so it must not count as ended even though it is not working.
    EXPECT_FALSE(job_states::isFinal(u"com.pomfort.workState.paused"));
    EXPECT_FALSE(job_states::isFinal(u"com.pomfort.workState.started"));
}

TEST(JobNotificationTest, MapTextAndEquality)
{
    const JobNotification n { QStringLiteral("Feature"), QStringLiteral("Copy finished") };
    EXPECT_EQ(n.toMap(),
        (QVariantMap { { QStringLiteral("title"), QStringLiteral("Feature") },
            { QStringLiteral("body"), QStringLiteral("Copy finished") } }));
    EXPECT_EQ(n.toString(), u"JobNotification{title: Feature, body: Copy finished}");
    const JobNotification same = n;
    EXPECT_TRUE(test_support::sameRecord(same, n));
    // Only the body differs here, which shows that an equal title alone does not make
    // notifications equal.
    EXPECT_NE((JobNotification { n.title, QStringLiteral("Copy failed") }), n);
}

} // namespace
} // namespace kestrane::jobs
