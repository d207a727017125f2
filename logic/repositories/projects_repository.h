#pragma once
// Project documents and their members.

#include "app/placeholder.h"
#include "repositories/companies_repository.h"

namespace kestrane::repositories
{

class IProjectsRepository
{
public:
    virtual ~IProjectsRepository() = default;
};

class ProjectsRepository : public app::Placeholder, public IProjectsRepository
{
public:
    explicit ProjectsRepository(CompaniesRepository &companies)
        : app::Placeholder(QStringLiteral("ProjectsRepository"))
    {
    }
};

} // namespace kestrane::repositories
