#pragma once
// Users of a company.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class UsersRepository : public app::Placeholder
{
public:
    UsersRepository()
        : app::Placeholder(QStringLiteral("UsersRepository"))
    {
    }
};

} // namespace kestrane::repositories
