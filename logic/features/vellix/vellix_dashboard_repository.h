#pragma once
// The projects on the backup dashboard: those of the user and, with a company, those of the
// company, followed live.

#include "async/stream.h"
#include "features/projects/project.h"
#include "repositories/projects_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace kestrane::vellix
{

class IVellixDashboardRepository
{
public:
    virtual ~IVellixDashboardRepository() = default;
    // The projects whose "users" holds the user and, when the company id is not empty, the
    // projects of the company; each project once, by name.
    virtual async::Stream<QList<projects::Project>> projects(
        const QString &userId, const QString &companyId)
        = 0;
};

// The user's projects, then the company's, each id once (a later record replaces an earlier one
// in its place), sorted by name (by character codes).
QList<projects::Project> mergeProjects(
    const QList<projects::Project> &ofUser, const QList<projects::Project> &ofCompany);

class VellixDashboardRepository : public IVellixDashboardRepository
{
public:
    // On the application's document store.
    VellixDashboardRepository();
    // On the queries of the given projects repository.
    explicit VellixDashboardRepository(std::shared_ptr<repositories::IProjectsRepository> projects);

    async::Stream<QList<projects::Project>> projects(
        const QString &userId, const QString &companyId) override;

private:
    repositories::IProjectsRepository &projectsRepository();

    std::shared_ptr<repositories::IProjectsRepository> m_projects;
};

} // namespace kestrane::vellix
