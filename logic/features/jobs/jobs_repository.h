#pragma once
// Job documents of a project ("projects/<id>/jobs") and the notification of a job's end; holds
// no state.

#include "async/stream.h"
#include "features/jobs/job_info.h"
#include "firebase/firestore/firestore.h"
#include "repositories/cloud_function_repository.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrane::jobs
{

// Changed fields by job id.
using JobChanges = QMap<QString, QVariantMap>;

class IJobsRepository
{
public:
    virtual ~IJobsRepository() = default;

    // The project's jobs but the uploader's ("type" not "UploadJob"), newest first; without the
    // read ones unless showRead. A document that cannot be read is logged and left out.
    virtual async::Stream<QList<JobInfo>> jobs(const QString &projectId, bool showRead) = 0;
    // Merges each job's changed fields into its document, in batches of at most 500; completes
    // when every batch is written and fails with the first failed one.
    virtual QCoro::Task<void> batchUpdateJobs(QString projectId, JobChanges changes) = 0;
    // Calls the server function "send_notification"; the server decides who is notified.
    virtual QCoro::Task<void> sendNotification(JobNotification notification) = 0;
};

class JobsRepository : public IJobsRepository
{
public:
    // On the application's document store and server functions.
    JobsRepository();
    JobsRepository(firebase::Firestore db, std::shared_ptr<repositories::CloudFunctionRepository> functions);

    async::Stream<QList<JobInfo>> jobs(const QString &projectId, bool showRead) override;
    QCoro::Task<void> batchUpdateJobs(QString projectId, JobChanges changes) override;
    QCoro::Task<void> sendNotification(JobNotification notification) override;

private:
    firebase::Firestore m_db;
    std::shared_ptr<repositories::CloudFunctionRepository> m_functions;
};

} // namespace kestrane::jobs
