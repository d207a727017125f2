#pragma once
// A jobs repository for state holders' and the syncer's tests: job lists from controllers per
// project and read switch, and a record of every job write and notification.

#include "async/stream.h"
#include "features/jobs/jobs_repository.h"
#include "repositories/testing/stream_controllers.h"

#include <QList>
#include <QPair>

#include <utility>

namespace kestrane::test_support
{

class FakeJobsRepository : public jobs::IJobsRepository
{
public:
    async::StreamController<QList<jobs::JobInfo>> &lists(const QString &projectId, bool showRead)
    {
        return m_lists[{ projectId, showRead }];
    }
    // How many job lists have a listener now.
    int liveLists() const { return m_lists.listened(); }

    async::Stream<QList<jobs::JobInfo>> jobs(const QString &projectId, bool showRead) override
    {
        requested.append({ projectId, showRead });
        return lists(projectId, showRead).stream();
    }
    QCoro::Task<void> batchUpdateJobs(QString projectId, jobs::JobChanges changes) override
    {
        updates.append({ std::move(projectId), std::move(changes) });
        co_return;
    }
    QCoro::Task<void> sendNotification(jobs::JobNotification notification) override
    {
        notifications.append(std::move(notification));
        co_return;
    }

    QList<QPair<QString, bool>> requested;
    QList<QPair<QString, jobs::JobChanges>> updates;
    QList<jobs::JobNotification> notifications;

private:
    StreamControllers<QList<jobs::JobInfo>, std::pair<QString, bool>> m_lists;
};

} // namespace kestrane::test_support
