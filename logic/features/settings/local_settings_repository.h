#pragma once
// Machine-local settings in the platform's preferences store. Holds nothing itself: every
// operation opens the store, so all objects of this type read and write the same values.

#include <QCoroTask>
#include <QString>

namespace kestrane::settings
{

class ILocalSettingsRepository
{
public:
    virtual ~ILocalSettingsRepository() = default;
    virtual QCoro::Task<QString> uploadRootFolder() = 0;
    virtual QCoro::Task<void> setUploadRootFolder(QString folder) = 0;
    virtual QCoro::Task<QString> downloadRootFolder() = 0;
    virtual QCoro::Task<void> setDownloadRootFolder(QString folder) = 0;
    virtual QCoro::Task<bool> betaEnabled() = 0;
    virtual QCoro::Task<void> setBetaEnabled(bool enabled) = 0;
};

class LocalSettingsRepository : public ILocalSettingsRepository
{
public:
    QCoro::Task<QString> uploadRootFolder() override;
    QCoro::Task<void> setUploadRootFolder(QString folder) override;
    QCoro::Task<QString> downloadRootFolder() override;
    QCoro::Task<void> setDownloadRootFolder(QString folder) override;
    QCoro::Task<bool> betaEnabled() override;
    QCoro::Task<void> setBetaEnabled(bool enabled) override;
};

} // namespace kestrane::settings
