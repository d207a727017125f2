#pragma once
// Job documents of a project; holds no state.

#include "app/placeholder.h"

namespace kestrane::jobs
{

class JobsRepository : public app::Placeholder
{
public:
    JobsRepository()
        : app::Placeholder(QStringLiteral("JobsRepository"))
    {
    }
};

} // namespace kestrane::jobs
