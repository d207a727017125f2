/*
 * Converts job records between stored documents, values in memory and text. Reading goes through
 * one RecordReader, which names the record and key in its errors, while writing puts out each key
 * even when its value is null. Types pass through a single name table in both directions, and
 * dates pass through a pair of helpers that translate the store's timestamps to and from
 * microseconds. Equality is the compiler's memberwise one, so the hashes here list the same fields
 * by hand.
 */
#include "features/jobs/job_info.h"

#include "firebase/firestore/value_types.h"
#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::jobs
{

namespace
{

struct TypeName {
    JobType type;
    QLatin1StringView name;
};

// Both directions of the name lookup use this table. A new JobType needs a row here and a larger
// array size; without its row it would be written as "unknown" and its stored name would read as
// Unknown.
constexpr std::array<TypeName, 7> kTypeNames { {
    { JobType::Unknown, QLatin1StringView("unknown") },
    { JobType::CopyJob, QLatin1StringView("CopyJob") },
    { JobType::OffloadJob, QLatin1StringView("OffloadJob") },
    { JobType::RenderJob, QLatin1StringView("RenderJob") },
    { JobType::UploadJob, QLatin1StringView("UploadJob") },
    { JobType::RelinkJob, QLatin1StringView("RelinkJob") },
    { JobType::VerifyJob, QLatin1StringView("VerifyJob") },
} };

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kRemaining = QStringLiteral("remaining");
const QString kRemainingSeconds = QStringLiteral("remainingSeconds");
const QString kBytesPerSecond = QStringLiteral("bytesPerSecond");
const QString kState = QStringLiteral("stateidentifier");
const QString kProgress = QStringLiteral("progress");
const QString kReadflag = QStringLiteral("readflag");
const QString kPath = QStringLiteral("path");
// The date keys are all lower case in the document, unlike the fields creationDate, startDate and
// finishDate.
const QString kCreationDate = QStringLiteral("creationdate");
const QString kStartDate = QStringLiteral("startdate");
const QString kFinishDate = QStringLiteral("finishdate");

// The document store's timestamp, in UTC.
utils::DateTime timestampValue(const QVariant &value)
{
    // The type must match exactly: ISO text or a plain number is refused rather than converted.
    if (value.metaType() != QMetaType::fromType<firebase::Timestamp>())
        throw utils::InvalidValue(
            QStringLiteral("%1 is not a timestamp").arg(utils::kindOf(value)));
    return utils::DateTime::fromMicrosecondsSinceEpoch(
        value.value<firebase::Timestamp>().toMicroseconds(), true);
}

QVariant timestampOf(const utils::DateTime &date)
{
    const qint64 micros = date.microsecondsSinceEpoch();
    qint64 seconds = micros / 1'000'000;
    qint64 rest = micros % 1'000'000;
    // Division truncates toward zero, so a date before 1970 can leave a negative rest, while the
    // nanosecond part has to count forward. For -1 microsecond, seconds 0 and rest -1 become
    // seconds -1 and rest 999'999.
    if (rest < 0) {
        rest += 1'000'000;
        --seconds;
    }
    // The rest is at most 999'999 microseconds, so the nanoseconds reach at most 999'999'000 and
    // fit in 32 bits.
    return QVariant::fromValue(firebase::Timestamp { seconds, static_cast<qint32>(rest * 1000) });
}

// An empty date becomes an invalid variant, which toJson stores under its key as null.
QVariant timestampOf(const std::optional<utils::DateTime> &date)
{
    return date ? timestampOf(*date) : QVariant();
}

std::optional<utils::DateTime> optionalTimestamp(
    const utils::RecordReader &reader, const QString &key)
{
    // Only an absent value gives an empty date; a present value of the wrong type still fails with
    // the key's name.
    if (reader.isAbsent(key))
        return std::nullopt;
    return reader.convert(key, [](const QVariant &value) { return timestampValue(value); });
}

} // namespace

QString jobTypeName(JobType type)
{
    for (const TypeName &entry : kTypeNames) {
        if (entry.type == type)
            return entry.name;
    }
    return QStringLiteral("unknown");
}

JobType jobTypeFromName(QStringView name)
{
    for (const TypeName &entry : kTypeNames) {
        // The comparison is exact and case-sensitive: "renderjob" does not find RenderJob.
        if (name == entry.name)
            return entry.type;
    }
    return JobType::Unknown;
}

QString jobTypeText(JobType type)
{
    return QStringLiteral("JobType.") + jobTypeName(type);
}

bool job_states::isFinal(QStringView state)
{
    // Whole identifiers are compared, so an empty state or the bare prefix is not final.
    for (const QLatin1StringView final : kFinal) {
        if (state == final)
            return true;
    }
    return false;
}

JobInfo JobInfo::fromJson(const QVariantMap &map)
{
    const utils::RecordReader reader(QStringLiteral("JobInfo"), map);
    // This catches a missing key before other fields are read, so a document lacking both date and
    // type is reported for its date. A key that is present but null is caught in the conversion
    // below.
    if (!map.contains(kCreationDate))
        reader.fail(kCreationDate, QStringLiteral("a required value is missing"));
    JobInfo job;
    job.id = reader.optionalText(kId);
    job.name = reader.optionalText(kName);
    // The type has to be there as text, but an unfamiliar name is accepted as Unknown. Writing
    // such a job back stores "unknown", so the original name is lost.
    job.type = jobTypeFromName(reader.requiredText(kType));
    job.remaining = reader.optionalText(kRemaining);
    job.remainingSeconds = reader.optionalInteger(kRemainingSeconds);
    job.bytesPerSecond = reader.optionalReal(kBytesPerSecond);
    job.stateidentifier = reader.optionalText(kState);
    job.progress = reader.optionalReal(kProgress);
    const QVariant flag = map.value(kReadflag);
    // The flag never fails and is never left empty after reading: only the integer 1 gives true,
    // while null, a missing key, text or 2 give false. An empty flag therefore only occurs in jobs
    // built in code.
    job.readflag = utils::isInteger(flag) && flag.toLongLong() == 1;
    job.path = reader.optionalText(kPath);
    job.creationDate = reader.convert(kCreationDate, [](const QVariant &value) {
        if (utils::isAbsent(value))
            throw utils::InvalidValue(QStringLiteral("a required value is missing"));
        return timestampValue(value);
    });
    job.startDate = optionalTimestamp(reader, kStartDate);
    job.finishDate = optionalTimestamp(reader, kFinishDate);
    return job;
}

QVariantMap JobInfo::toJson() const
{
    // Empty fields keep their keys with a null value. A job read with a null readflag is written
    // back with 0, since reading turned the null into false.
    return {
        { kId, utils::orNull(id) },
        { kName, utils::orNull(name) },
        { kType, jobTypeName(type) },
        { kRemaining, utils::orNull(remaining) },
        { kRemainingSeconds, utils::orNull(remainingSeconds) },
        { kBytesPerSecond, utils::orNull(bytesPerSecond) },
        { kState, utils::orNull(stateidentifier) },
        { kProgress, utils::orNull(progress) },
        { kReadflag, readflag ? QVariant(qint64(*readflag ? 1 : 0)) : QVariant() },
        { kPath, utils::orNull(path) },
        { kCreationDate, timestampOf(creationDate) },
        { kStartDate, timestampOf(startDate) },
        { kFinishDate, timestampOf(finishDate) },
    };
}

QString JobInfo::toString() const
{
    return utils::recordText("JobInfo{",
        {
            { "id", utils::textOf(id) },
            { "name", utils::textOf(name) },
            { "type", jobTypeText(type) },
            { "remaining", utils::textOf(remaining) },
            { "remainingSeconds", utils::textOf(remainingSeconds) },
            { "bytesPerSecond", utils::textOf(bytesPerSecond) },
            { "stateidentifier", utils::textOf(stateidentifier) },
            { "progress", utils::textOf(progress) },
            { "readflag", utils::textOf(readflag) },
            { "path", utils::textOf(path) },
            { "creationDate", utils::textOf(creationDate) },
            { "startDate", utils::textOf(startDate) },
            { "finishDate", utils::textOf(finishDate) },
        },
        "}");
}

size_t qHash(const JobInfo &job, size_t seed)
{
    // Keep this list in step with the fields of JobInfo. A forgotten field would not break
    // hashing, as equal jobs would still hash alike, but jobs differing only there would collide.
    return utils::hashFields(seed, job.id, job.name, job.type, job.remaining, job.remainingSeconds,
        job.bytesPerSecond, job.stateidentifier, job.progress, job.readflag, job.path,
        job.creationDate, job.startDate, job.finishDate);
}

QVariantMap JobNotification::toMap() const
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("body"), body } };
}

QString JobNotification::toString() const
{
    return QStringLiteral("JobNotification{title: ") + title + QStringLiteral(", body: ") + body
        + QLatin1Char('}');
}

size_t qHash(const JobNotification &notification, size_t seed)
{
    return utils::hashFields(seed, notification.title, notification.body);
}

} // namespace kestrane::jobs
