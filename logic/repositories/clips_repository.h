#pragma once
// A project's clips, with one cached live list per project.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class IClipsRepository
{
public:
    virtual ~IClipsRepository() = default;
};

class ClipsRepository : public app::Placeholder, public IClipsRepository
{
public:
    ClipsRepository()
        : app::Placeholder(QStringLiteral("ClipsRepository"))
    {
    }
};

} // namespace kestrane::repositories
