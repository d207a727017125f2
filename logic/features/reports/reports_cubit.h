#pragma once
// Daily reports of the current project.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "repositories/clips_repository.h"

namespace kestrane::reports
{

class ReportsCubit : public app::Placeholder
{
public:
    ReportsCubit(
        repositories::ClipsRepository &clips, change_notifiers::CurrentProject &currentProject)
        : app::Placeholder(QStringLiteral("ReportsCubit"))
    {
    }
};

} // namespace kestrane::reports
