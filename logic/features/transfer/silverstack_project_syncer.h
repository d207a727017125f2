#pragma once
// Keeps one cloud project in step with its open Silverstack project: the project's name and
// client, the jobs (with a notification when one ends) and the clips with their thumbnails.
// Silverstack is the master; only the differences are written.
//
// Job state changes are written at once, other job changes at most once per 15 seconds; a change
// held back is written when the 15 seconds are over, also when nothing else changes.
//
// Clips are deleted in the cloud only on a local name list that can be trusted: never on an empty
// list while the cloud has clips, only on a list seen twice in a row (a second look 5 seconds
// later when nothing else comes), and at most a quarter of the cloud's clips (at least 20) in one
// pass, which is logged when it holds deletions back. A failed clip save is tried again after 5
// seconds with the latest values.

#include "async/clock.h"
#include "async/subscription.h"
#include "features/jobs/job_info.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/silverstack_project_db.h"
#include "features/transfer/kestrane_db.h"
#include "features/transfer/sync_project.h"

#include <QList>
#include <QMap>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace kestrane::transfer
{

class SilverstackProjectSyncer
{
public:
    // Subscribes the project information, the jobs and the clips, in this order, before it
    // returns. Timers run on the default clock of this moment.
    SilverstackProjectSyncer(jobs::IJobsRepository &jobs, std::shared_ptr<IKestraneDb> kestraneDb,
        std::shared_ptr<silverstack::SilverstackProjectDb> projectDb, SyncProject project);
    ~SilverstackProjectSyncer();
    SilverstackProjectSyncer(const SilverstackProjectSyncer &) = delete;
    SilverstackProjectSyncer &operator=(const SilverstackProjectSyncer &) = delete;

    // The fields of each Silverstack document (first) that differ from the cloud's (second):
    // documents the cloud lacks whole; a null that the cloud has as null or lacks is no change;
    // numbers compare by value, lists element by element; keys only the cloud has are ignored.
    static CloudDocuments getChangedValues(const std::pair<CloudDocuments, CloudDocuments> &pair);

    // Writes the selected job changes and sends the notifications of ended jobs.
    QCoro::Task<void> handleJobChanges(jobs::JobChanges changes, silverstack::SilverstackJobs jobs);

    // Cancels every subscription and timer, then waits for the reader to close.
    QCoro::Task<void> dispose();

    // The notifications sent last, newest first (at most 20).
    QList<jobs::JobNotification> recentNotifications() const;

    struct State;

private:
    std::shared_ptr<State> d;
};

// "CopyJob" gives "Copy job", "unknown" "Unknown".
QString jobTypeWords(jobs::JobType type);
// The text of the notification of a job that reached state.
QString jobNotificationBody(const jobs::JobInfo &job);

} // namespace kestrane::transfer
