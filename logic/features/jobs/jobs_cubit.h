#pragma once
// The current project's jobs.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "features/jobs/jobs_repository.h"
#include "features/settings/user_settings.h"

namespace kestrane::jobs
{

class JobsCubit : public app::Placeholder
{
public:
    JobsCubit(change_notifiers::CurrentProject &currentProject, JobsRepository &jobs,
        settings::UserSettings &userSettings)
        : app::Placeholder(QStringLiteral("JobsCubit"))
    {
    }
};

} // namespace kestrane::jobs
