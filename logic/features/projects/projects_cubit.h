#pragma once
// The user's projects, followed live.

#include "app/placeholder.h"
#include "change_notifiers/current_user.h"
#include "repositories/projects_repository.h"

namespace kestrane::projects
{

class ProjectsCubit : public app::Placeholder
{
public:
    ProjectsCubit(
        change_notifiers::CurrentUser &currentUser, repositories::ProjectsRepository &projects)
        : app::Placeholder(QStringLiteral("ProjectsCubit"))
    {
    }
};

} // namespace kestrane::projects
