#pragma once
// Documents of users, comments, API tokens and settings; the store's operations come with the
// repositories.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class IDatabaseRepository
{
public:
    virtual ~IDatabaseRepository() = default;
};

class DatabaseRepository : public app::Placeholder, public IDatabaseRepository
{
public:
    DatabaseRepository()
        : app::Placeholder(QStringLiteral("DatabaseRepository"))
    {
    }
};

} // namespace kestrane::repositories
