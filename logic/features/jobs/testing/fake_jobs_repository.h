#pragma once
// A jobs repository for state holders' and the syncer's tests: job lists from controllers per
// project and read switch, and a record of every job write and notification.

#include "async/stream.h"
#include "features/jobs/jobs_repository.h"

#include <QList>
#include <QPair>

#include <map>
#include <memory>
#include <utility>

namespace kestrane::test_support
{

class FakeJobsRepository : public jobs::IJobsRepository
{
public:
    async::StreamController<QList<jobs::JobInfo>> &lists(const QString &projectId, bool showRead)
    {
        auto &slot = m_lists[{ projectId, showRead }];
        if (!slot)
            slot = std::make_unique<async::StreamController<QList<jobs::JobInfo>>>();
        return *slot;
    }
    // How many job lists have a listener now.
    int liveLists() const
    {
        int n = 0;
        for (const auto &[key, controller] : m_lists)
            n += controller->hasListener() ? 1 : 0;
        return n;
    }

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
    std::map<std::pair<QString, bool>, std::unique_ptr<async::StreamController<QList<jobs::JobInfo>>>>
        m_lists;
};

} // namespace kestrane::test_support

#include "features/projects/testing/fake_projects_repository.h"

namespace kestrane::test_support
{

// Projects chosen by a test: the current project's document comes when the test delivers it.
class JobsChosenProjects : public test_support::FakeProjectsRepository
{
public:
    async::Stream<projects::Project> project(const QString &, const QString &projectId) override
    {
        auto &slot = m_chosen[projectId];
        if (!slot)
            slot = std::make_unique<async::StreamController<projects::Project>>();
        return slot->stream();
    }
    void deliver(const QString &id)
    {
        projects::Project p = projects::Project::empty();
        p.id = id;
        p.name = id;
        if (m_chosen[id])
            m_chosen[id]->add(p);
    }

private:
    std::map<QString, std::unique_ptr<async::StreamController<projects::Project>>> m_chosen;
};

} // namespace kestrane::test_support
