/*
 * Builds the live project list from one or two queries of a projects repository. With a company id
 * both query streams are combined and each pair of lists runs through mergeProjects; with an empty
 * id the user's stream is returned as it is.
 */
#include "features/vellix/vellix_dashboard_repository.h"

#include "repositories/document_store.h"

#include <QHash>

#include <algorithm>

namespace kestrane::vellix
{

using projects::Project;

QList<Project> mergeProjects(const QList<Project> &ofUser, const QList<Project> &ofCompany)
{
    QList<Project> merged;
    QHash<QString, qsizetype> index;
    for (const QList<Project> *list : { &ofUser, &ofCompany }) {
        for (const Project &p : *list) {
            const auto found = index.constFind(p.id);
            if (found != index.cend()) {
                // The index maps an id to its position in merged, so positions must not move
                // before the sort: user [x, y] and company [x'] give [x', y].
                merged[*found] = p;
            } else {
                index.insert(p.id, merged.size());
                merged.append(p);
            }
        }
    }
    // Stable, so projects with equal names keep their merged order.
    std::stable_sort(merged.begin(), merged.end(),
        [](const Project &a, const Project &b) { return a.name < b.name; });
    return merged;
}

VellixDashboardRepository::VellixDashboardRepository() = default;

VellixDashboardRepository::VellixDashboardRepository(
    std::shared_ptr<repositories::IProjectsRepository> projects)
    : m_projects(std::move(projects))
{
}

repositories::IProjectsRepository &VellixDashboardRepository::projectsRepository()
{
    // Created on first use, so the default constructor does not touch the store.
    if (!m_projects)
        m_projects = std::make_shared<repositories::ProjectsRepository>(
            repositories::defaultFirestore(), nullptr);
    return *m_projects;
}

async::Stream<QList<Project>> VellixDashboardRepository::projects(
    const QString &userId, const QString &companyId)
{
    auto ofUser = projectsRepository().projectsOfUser(userId);
    if (companyId.isEmpty())
        return ofUser;
    return async::combineLatest(
        &mergeProjects, ofUser, projectsRepository().projectsOfCompany(companyId));
}

} // namespace kestrane::vellix
