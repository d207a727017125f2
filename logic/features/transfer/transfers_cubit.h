#pragma once
// This machine's uploads and the project's transfer machines.

#include "app/placeholder.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/transfer/transfers_repository.h"

namespace kestrane::transfer
{

class TransfersCubit : public app::Placeholder
{
public:
    TransfersCubit(change_notifiers::CurrentProject &currentProject,
        change_notifiers::CurrentUser &currentUser, TransfersRepository &transfers)
        : app::Placeholder(QStringLiteral("TransfersCubit"))
    {
    }
};

} // namespace kestrane::transfer
