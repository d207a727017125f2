#pragma once
// Backup tracking of the current project.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "features/vellix/vellix_repository.h"
#include <memory>

namespace kestrane::vellix
{

class VellixCubit : public app::Placeholder
{
public:
    VellixCubit(change_notifiers::CurrentProject &currentProject,
        std::unique_ptr<VellixRepository> repository)
        : app::Placeholder(QStringLiteral("VellixCubit"))
    {
    }
};

} // namespace kestrane::vellix
