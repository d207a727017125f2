#pragma once
// The backup state of the user's and the company's projects.

#include "app/placeholder.h"
#include "change_notifiers/current_company.h"
#include "change_notifiers/current_user.h"
#include "features/vellix/vellix_repository.h"
#include <memory>

namespace kestrane::vellix
{

class VellixDashboardCubit : public app::Placeholder
{
public:
    VellixDashboardCubit(change_notifiers::CurrentCompany &currentCompany,
        change_notifiers::CurrentUser &currentUser,
        std::unique_ptr<VellixDashboardRepository> repository)
        : app::Placeholder(QStringLiteral("VellixDashboardCubit"))
    {
    }
};

} // namespace kestrane::vellix
