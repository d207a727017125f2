#pragma once
// Attaches colour grades exported into the temporary folder to the project's clips.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "repositories/clips_repository.h"

namespace kestrane::colourlab
{

class ColourlabImporter : public app::Placeholder
{
public:
    ColourlabImporter(
        change_notifiers::CurrentProject &currentProject, repositories::ClipsRepository &clips)
        : app::Placeholder(QStringLiteral("ColourlabImporter"))
    {
    }
};

} // namespace kestrane::colourlab
