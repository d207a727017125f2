#pragma once
// Shared bins and their clips.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class IBinsRepository
{
public:
    virtual ~IBinsRepository() = default;
};

class BinsRepository : public app::Placeholder, public IBinsRepository
{
public:
    BinsRepository()
        : app::Placeholder(QStringLiteral("BinsRepository"))
    {
    }
};

} // namespace kestrane::repositories
