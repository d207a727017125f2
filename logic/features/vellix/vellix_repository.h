#pragma once
// The backup agent's documents; hold no state.

#include "app/placeholder.h"

namespace kestrane::vellix
{

class VellixRepository : public app::Placeholder
{
public:
    VellixRepository()
        : app::Placeholder(QStringLiteral("VellixRepository"))
    {
    }
};

class VellixDashboardRepository : public app::Placeholder
{
public:
    VellixDashboardRepository()
        : app::Placeholder(QStringLiteral("VellixDashboardRepository"))
    {
    }
};

} // namespace kestrane::vellix
