#pragma once
// The cloud side of a synced Silverstack project; holds no state.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class FireStoreSyncRepository : public app::Placeholder
{
public:
    FireStoreSyncRepository()
        : app::Placeholder(QStringLiteral("FireStoreSyncRepository"))
    {
    }
};

} // namespace kestrane::repositories
