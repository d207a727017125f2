#pragma once
// The company's projects for a table, followed live for the signed-in user's company.

#include "change_notifiers/current_company.h"
#include "features/company/company_list_cubit.h"
#include "features/projects/project.h"
#include "repositories/projects_repository.h"

namespace kestrane::company
{

// The table's columns; the list starts sorted by name (sortIndex 0).
enum class CompanyColumnName { name, client, createdOn };

// "CompanyColumnName.name"
QString toString(CompanyColumnName column);

struct CompanyStateNames {
    static constexpr const char *kState = "CompanyState";
    static constexpr const char *kItems = "projects";
    static constexpr const char *kSelected = "selectedProjectIds";
};
using CompanyState = CompanyListState<projects::Project, CompanyStateNames>;

class CompanyCubit : public CompanyListCubit<projects::Project, CompanyStateNames>
{
    Q_OBJECT
public:
    CompanyCubit(repositories::IProjectsRepository &projects,
        change_notifiers::CurrentCompany &currentCompany);
    ~CompanyCubit() override;

    CompanyColumnName sortColumn() const { return m_column; }

protected:
    async::Stream<QList<projects::Project>> listOf(const QString &companyId) override;
    // In the name or the client.
    bool matches(const projects::Project &project, const QString &lowerSearch) const override;
    // By the sort column's text (code units), then by id.
    bool lessThan(const projects::Project &a, const projects::Project &b) const override;

private:
    repositories::IProjectsRepository &m_projects;
    CompanyColumnName m_column = CompanyColumnName::name;
};

} // namespace kestrane::company
