#pragma once
// The root folders kept in the machine-local settings alone: what the settings change while no
// transfer manager is there to take the change (it implements transfer::IRootFolders itself and
// restarts its transfers).

#include "features/settings/local_settings_repository.h"
#include "features/transfer/root_folders.h"

namespace kestrane::settings
{

class LocalSettingsRootFolders : public transfer::IRootFolders
{
public:
    explicit LocalSettingsRootFolders(ILocalSettingsRepository &settings)
        : m_settings(settings)
    {
    }
    QCoro::Task<void> setUploadRootFolder(QString path) override
    {
        co_await m_settings.setUploadRootFolder(std::move(path));
    }
    QCoro::Task<void> setDownloadRootFolder(QString path) override
    {
        co_await m_settings.setDownloadRootFolder(std::move(path));
    }

private:
    ILocalSettingsRepository &m_settings;
};

} // namespace kestrane::settings
