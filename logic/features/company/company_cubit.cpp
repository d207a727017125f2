/*
 * Supplies the project side of the company table: which live list to follow, which projects a
 * search keeps and how two of them are ordered. The base class calls these hooks, filtering and
 * then sorting each list that arrives.
 */
#include "features/company/company_cubit.h"

#include <compare>

namespace kestrane::company
{

QString toString(CompanyColumnName column)
{
    switch (column) {
    case CompanyColumnName::name:
        return QStringLiteral("CompanyColumnName.name");
    case CompanyColumnName::client:
        return QStringLiteral("CompanyColumnName.client");
    case CompanyColumnName::createdOn:
        return QStringLiteral("CompanyColumnName.createdOn");
    }
    return {};
}

CompanyCubit::CompanyCubit(
    repositories::IProjectsRepository &projects, change_notifiers::CurrentCompany &currentCompany)
    : CompanyListCubit(currentCompany, int(CompanyColumnName::name))
    , m_projects(projects)
{
    // Last in the constructor: it may call listOf at once, which needs m_projects to be set.
    start();
}

CompanyCubit::~CompanyCubit() = default;

async::Stream<QList<projects::Project>> CompanyCubit::listOf(const QString &companyId)
{
    return m_projects.projectsOfCompany(companyId);
}

bool CompanyCubit::matches(const projects::Project &project, const QString &lowerSearch) const
{
    return project.name.toLower().contains(lowerSearch)
        || project.client.toLower().contains(lowerSearch);
}

// Equal column values fall back to the id, so the order does not depend on how the list arrived:
// two projects named "Alpha" with ids "a" and "b" are ordered a, b. Names compare by code unit,
// which puts "Zebra" before "apple".
bool CompanyCubit::lessThan(const projects::Project &a, const projects::Project &b) const
{
    int c = 0;
    switch (m_column) {
    case CompanyColumnName::name:
        c = QString::compare(a.name, b.name, Qt::CaseSensitive);
        break;
    case CompanyColumnName::client:
        c = QString::compare(a.client, b.client, Qt::CaseSensitive);
        break;
    case CompanyColumnName::createdOn:
        c = std::is_lt(a.createdOn.compareInstant(b.createdOn))       ? -1
            : std::is_gt(a.createdOn.compareInstant(b.createdOn)) ? 1
                                                                  : 0;
        break;
    }
    return c != 0 ? c < 0 : a.id < b.id;
}

} // namespace kestrane::company
