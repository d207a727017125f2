/*
 * Sorts upload jobs into four lists by plain, case-sensitive text search in their paths, and
 * prints the list sizes.
 */
#include "features/transfer/upload_queue_info.h"

namespace kestrane::transfer
{

UploadQueueInfo UploadQueueInfo::fromPriorityQueues(const QList<QList<jobs::JobInfo>> &queues)
{
    UploadQueueInfo info;
    for (const QList<jobs::JobInfo> &queue : queues) {
        for (const jobs::JobInfo &job : queue) {
            // Must come before the dereference below, which needs a path.
            if (!job.path)
                continue;
            const QString &path = *job.path;
            // Four separate tests, not an else-if chain: "/up/_proxy/_graded/x.mov" goes into both
            // graded and proxy.
            if (path.contains(QStringLiteral("_stills")))
                info.stills.append(job);
            if (path.contains(QStringLiteral("_graded")))
                info.graded.append(job);
            if (path.contains(QStringLiteral("_log")))
                info.log.append(job);
            if (path.contains(QStringLiteral("_proxy")))
                info.proxy.append(job);
        }
    }
    return info;
}

QString UploadQueueInfo::toString() const
{
    return QStringLiteral("UploadQueueInfo{stills: %1, graded: %2, log: %3, proxy: %4}")
        .arg(stills.size())
        .arg(graded.size())
        .arg(log.size())
        .arg(proxy.size());
}

} // namespace kestrane::transfer
