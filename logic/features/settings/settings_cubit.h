#pragma once
// The machine's and the project's settings.

#include "app/placeholder.h"
#include "change_notifiers/current_company.h"
#include "features/settings/local_settings_repository.h"
#include "features/transfer/transfer_manager.h"

namespace kestrane::settings
{

class SettingsCubit : public app::Placeholder
{
public:
    SettingsCubit(transfer::TransferManager *transferManager,
        change_notifiers::CurrentCompany &currentCompany, LocalSettingsRepository &localSettings)
        : app::Placeholder(QStringLiteral("SettingsCubit"))
    {
    }
};

} // namespace kestrane::settings
