#pragma once
// The company's projects.

#include "app/placeholder.h"
#include "change_notifiers/current_company.h"
#include "repositories/projects_repository.h"

namespace kestrane::company
{

class CompanyCubit : public app::Placeholder
{
public:
    CompanyCubit(repositories::ProjectsRepository &projects,
        change_notifiers::CurrentCompany &currentCompany)
        : app::Placeholder(QStringLiteral("CompanyCubit"))
    {
    }
};

} // namespace kestrane::company
