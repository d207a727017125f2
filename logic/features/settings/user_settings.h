#pragma once
// View settings per user and device, with the project chosen last.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "repositories/database_repository.h"
#include "state/change_notifier.h"

namespace kestrane::settings
{

class UserSettings : public state::ChangeNotifier, public app::Placeholder
{
    Q_OBJECT
public:
    UserSettings(change_notifiers::CurrentProject &currentProject,
        repositories::ProjectsRepository &projects, repositories::IDatabaseRepository &database)
        : app::Placeholder(QStringLiteral("UserSettings"))
    {
    }
};

} // namespace kestrane::settings
