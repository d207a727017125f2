#pragma once
// The upload queues of a project's uploaders sorted into four lists by the folder their files lie
// in: a job whose path contains "_stills", "_graded", "_log" or "_proxy" (anywhere in the full
// path) is in that list; a job can be in several lists, a job without a path in none.

#include "features/jobs/job_info.h"

#include <QList>
#include <QString>

namespace kestrane::transfer
{

struct UploadQueueInfo {
    QList<jobs::JobInfo> stills;
    QList<jobs::JobInfo> graded;
    QList<jobs::JobInfo> log;
    QList<jobs::JobInfo> proxy;

    // The jobs of every queue, queue after queue, each queue in its upload order.
    static UploadQueueInfo fromPriorityQueues(const QList<QList<jobs::JobInfo>> &queues);

    bool operator==(const UploadQueueInfo &) const = default;
    // "UploadQueueInfo{stills: 1, graded: 0, log: 2, proxy: 3}": the number of jobs in each.
    QString toString() const;
};

} // namespace kestrane::transfer
