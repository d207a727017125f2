/*
 * Reads a project's jobs as a live stream and writes changes and notifications back. Each snapshot
 * of the query is parsed, filtered and sorted afresh, so a listener receives a complete list every
 * time and not a difference. Writes do not touch that stream directly; they go through a batch
 * writer or a server function.
 */
#include "features/jobs/jobs_repository.h"

#include "repositories/batch_writer.h"
#include "repositories/document_store.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/snapshot_parsing.h"
#include "utils/text_form.h"

#include <algorithm>

namespace kestrane::jobs
{
namespace
{

logging::Logger &jobsRepositoryLog()
{
    return utils::logger(utils::kIJobsRepositoryLogger);
}

QString jobsPath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/jobs");
}

} // namespace

JobsRepository::JobsRepository()
    : JobsRepository(repositories::defaultFirestore(), repositories::getCloudFunctionRepository())
{
}

JobsRepository::JobsRepository(
    firebase::Firestore db, std::shared_ptr<repositories::CloudFunctionRepository> functions)
    : m_db(std::move(db))
    , m_functions(std::move(functions))
{
}

async::Stream<QList<JobInfo>> JobsRepository::jobs(const QString &projectId, bool showRead)
{
    // Firestore's not-equal filter also leaves out documents that lack the field, so a job without
    // "type" does not appear.
    const auto query = m_db.collection(jobsPath(projectId))
                           .where(QStringLiteral("type"), firebase::Query::Operator::NotEqual,
                               QStringLiteral("UploadJob"));
    return repositories::queryStream(query).map(
        [showRead](const firebase::QuerySnapshot &snapshot) {
            QList<JobInfo> jobs = utils::SnapshotParsing::parseSnapshots(snapshot, &JobInfo::fromJson);
            // Filtered here and not in the query, so that a job without the read flag counts as
            // unread and stays.
            if (!showRead)
                jobs.removeIf([](const JobInfo &job) { return job.readflag.value_or(false); });
            // The swapped comparison puts the newest first; the stable sort keeps jobs with equal
            // creation times in the order of the snapshot.
            std::stable_sort(jobs.begin(), jobs.end(), [](const JobInfo &a, const JobInfo &b) {
                return b.creationDate.isBefore(a.creationDate);
            });
            return jobs;
        });
}

// The parameters are taken by value because the coroutine may outlive the caller's arguments while
// it waits.
QCoro::Task<void> JobsRepository::batchUpdateJobs(QString projectId, JobChanges changes)
{
    repositories::BatchWriter writer(m_db, [](int count) {
        jobsRepositoryLog().info(QStringLiteral("Jobs batch with %1 entries committed").arg(count));
    });
    const firebase::CollectionReference jobs = m_db.collection(jobsPath(projectId));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        jobsRepositoryLog().info(QStringLiteral("Saving job changes: ") + utils::textOf(it.value())
            + QLatin1Char('}'));
        writer.merge(jobs.document(it.key()), it.value());
    }
    jobsRepositoryLog().info(QStringLiteral("Jobs batch with %1 entries committed").arg(writer.count()));
    // Awaiting the writer passes a failed write on to the caller.
    co_await writer.finish();
}

QCoro::Task<void> JobsRepository::sendNotification(JobNotification notification)
{
    jobsRepositoryLog().info(QStringLiteral("Sending ") + notification.toString());
    co_await m_functions->call(QStringLiteral("send_notification"), notification.toMap());
}

} // namespace kestrane::jobs
