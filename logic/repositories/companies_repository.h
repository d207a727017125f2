#pragma once
// Company documents.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class CompaniesRepository : public app::Placeholder
{
public:
    CompaniesRepository()
        : app::Placeholder(QStringLiteral("CompaniesRepository"))
    {
    }
};

} // namespace kestrane::repositories
