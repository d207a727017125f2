#pragma once
// The one clips state holder of the browser.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "repositories/clips_repository.h"

namespace kestrane::browser
{

class ClipsCubit : public app::Placeholder
{
public:
    ClipsCubit(
        change_notifiers::CurrentProject &currentProject, repositories::ClipsRepository &clips)
        : app::Placeholder(QStringLiteral("ClipsCubit"))
    {
    }
};

} // namespace kestrane::browser
