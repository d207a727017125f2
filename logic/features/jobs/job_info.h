#pragma once
// The record of one job, a piece of work that Silverstack runs (copying, offloading, verifying,
// rendering, relinking) or that the uploader runs, and the notification sent when a job ends.
//
// Job documents live in "projects/<project id>/jobs/<Silverstack's publicuid>". Their dates are
// the document store's timestamps.

#include "utils/date_time.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <optional>

namespace kestrane::jobs
{

// Stored by name; a stored name that is none of these reads as Unknown.
enum class JobType { Unknown, CopyJob, OffloadJob, RenderJob, UploadJob, RelinkJob, VerifyJob };

// "unknown", "CopyJob", ...
QString jobTypeName(JobType type);
// The kind with that name; Unknown for any other text.
JobType jobTypeFromName(QStringView name);
// "JobType." + name.
QString jobTypeText(JobType type);

// Silverstack's job states.
namespace job_states
{
inline constexpr QLatin1StringView kPrefix { "com.pomfort.workState." };
inline constexpr QLatin1StringView kScheduled { "com.pomfort.workState.scheduled" };
inline constexpr QLatin1StringView kStarted { "com.pomfort.workState.started" };
inline constexpr QLatin1StringView kWillSuspend { "com.pomfort.workState.willSuspend" };
inline constexpr QLatin1StringView kWillResume { "com.pomfort.workState.willResume" };
inline constexpr QLatin1StringView kSuspended { "com.pomfort.workState.suspended" };
inline constexpr QLatin1StringView kPaused { "com.pomfort.workState.paused" };
inline constexpr QLatin1StringView kDoNotQueue { "com.pomfort.workState.doNotQueue" };
inline constexpr QLatin1StringView kFinishedSuccessfully {
    "com.pomfort.workState.finishedSuccessfully"
};
inline constexpr QLatin1StringView kFinishedUnsuccessfully {
    "com.pomfort.workState.finishedUnsuccessfully"
};
inline constexpr QLatin1StringView kAborted { "com.pomfort.workState.aborted" };

inline constexpr std::array<QLatin1StringView, 3> kFinal { kFinishedSuccessfully,
    kFinishedUnsuccessfully, kAborted };

// Finished successfully, finished unsuccessfully or aborted.
bool isFinal(QStringView state);
} // namespace job_states

struct JobInfo {
    std::optional<QString> id; // the document id, for a job read from the cloud
    std::optional<QString> name;
    JobType type = JobType::Unknown;
    std::optional<QString> remaining;
    std::optional<qint64> remainingSeconds;
    std::optional<double> bytesPerSecond;
    std::optional<QString> stateidentifier;
    std::optional<double> progress; // 0.0 to 1.0
    std::optional<bool> readflag;
    std::optional<QString> path;
    utils::DateTime creationDate;
    std::optional<utils::DateTime> startDate;
    std::optional<utils::DateTime> finishDate;

    // Keys "id", "name", "type", "remaining", "remainingSeconds", "bytesPerSecond",
    // "stateidentifier", "progress", "readflag" (an integer, 1 is true), "path", "creationdate"
    // (required), "startdate", "finishdate" (timestamps). A failure throws utils::RecordReadError
    // naming "JobInfo" and the key.
    static JobInfo fromJson(const QVariantMap &map);
    // The same keys; the type by name, readflag as 1 or 0, dates as timestamps.
    QVariantMap toJson() const;
    // "JobInfo{id: …, name: …, …, finishDate: …}" in the order of the fields.
    QString toString() const;

    bool operator==(const JobInfo &other) const = default;
};

size_t qHash(const JobInfo &job, size_t seed = 0);

struct JobNotification {
    QString title;
    QString body;

    // "title" and "body".
    QVariantMap toMap() const;
    // "JobNotification{title: …, body: …}"
    QString toString() const;

    bool operator==(const JobNotification &other) const = default;
};

size_t qHash(const JobNotification &notification, size_t seed = 0);

} // namespace kestrane::jobs
