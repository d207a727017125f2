#pragma once
// Backup repositories for tests of the state holders and screens: the live lists come from
// controllers the test feeds, per project; the ignore calls are recorded and end as the test says.

#include "async/stream.h"
#include "features/vellix/vellix_dashboard_repository.h"
#include "features/vellix/vellix_repository.h"
#include "repositories/testing/stream_controllers.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace kestrane::test_support
{

class FakeVellixRepository : public vellix::IVellixRepository
{
public:
    struct Shared {
        StreamControllers<QList<vellix::FileInfo>> files;
        StreamControllers<QList<vellix::BackupDestination>> destinations;
        StreamControllers<QList<vellix::FileInfo>> missing;
        QStringList missingRequests; // project ids asked of missingFiles
        QList<std::pair<QString, QStringList>> ignored; // (project id, keys) per call
        QString ignoreFailure; // non-empty: ignoreFiles fails with it
    };

    // The test keeps the shared part; the state holder owns the repository.
    explicit FakeVellixRepository(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    async::Stream<QList<vellix::FileInfo>> files(const QString &projectId) override
    {
        return m_shared->files[projectId].stream();
    }
    async::Stream<QList<vellix::BackupDestination>> destinations(const QString &projectId) override
    {
        return m_shared->destinations[projectId].stream();
    }
    async::Stream<QList<vellix::FileInfo>> missingFiles(const QString &projectId) override
    {
        m_shared->missingRequests.append(projectId);
        return m_shared->missing[projectId].stream();
    }
    QCoro::Task<void> ignoreFiles(const QString &projectId, QStringList keys) override
    {
        m_shared->ignored.append({ projectId, keys });
        const QString failure = m_shared->ignoreFailure;
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

class FakeVellixDashboardRepository : public vellix::IVellixDashboardRepository
{
public:
    struct Shared {
        StreamControllers<QList<projects::Project>> lists; // by "user|company"
        QStringList requests; // "user|company" in the order asked
    };
    explicit FakeVellixDashboardRepository(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    async::Stream<QList<projects::Project>> projects(
        const QString &userId, const QString &companyId) override
    {
        const QString key = userId + QLatin1Char('|') + companyId;
        m_shared->requests.append(key);
        return m_shared->lists[key].stream();
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrane::test_support
