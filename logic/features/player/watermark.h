#pragma once
// When the player lays the viewer's e-mail address over the picture.

#include "features/projects/project.h"

namespace kestrane::player
{

// The project asks for a watermark and the viewer may not hide it.
inline bool watermarkShown(const projects::Project &project)
{
    return project.addWatermark && !project.permissions.contains(users::Permission::hideWatermark);
}

} // namespace kestrane::player
