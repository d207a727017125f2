/*
 * Reads and writes three preferences through short-lived QSettings objects. A getter falls back to
 * its default while the key is absent; a setter goes through write(), which turns a store error
 * into an exception. The coroutines wait for nothing, so their work is done when the call returns,
 * and an exception comes out where the task is awaited.
 */
#include "features/settings/local_settings_repository.h"

#include <QSettings>

#include <stdexcept>

namespace kestrane::settings
{
namespace
{

const QString kUpload = QStringLiteral("uploadRootFolder");
const QString kDownload = QStringLiteral("downloadRootFolder");
const QString kBeta = QStringLiteral("betaEnabled");

void write(const QString &key, const QVariant &value)
{
    QSettings store;
    store.setValue(key, value);
    // setValue() alone may leave the value in memory; sync() writes it out, so that the status
    // read next covers this write.
    store.sync();
    if (store.status() != QSettings::NoError)
        throw std::runtime_error("The preferences store could not write " + key.toStdString());
}

} // namespace

QCoro::Task<QString> LocalSettingsRepository::uploadRootFolder()
{
    co_return QSettings().value(kUpload, QStringLiteral("/tmp/KestraneUpload")).toString();
}

QCoro::Task<void> LocalSettingsRepository::setUploadRootFolder(QString folder)
{
    write(kUpload, folder);
    co_return;
}

QCoro::Task<QString> LocalSettingsRepository::downloadRootFolder()
{
    co_return QSettings().value(kDownload, QStringLiteral("/tmp/KestraneDownload")).toString();
}

QCoro::Task<void> LocalSettingsRepository::setDownloadRootFolder(QString folder)
{
    write(kDownload, folder);
    co_return;
}

QCoro::Task<bool> LocalSettingsRepository::betaEnabled()
{
    co_return QSettings().value(kBeta, false).toBool();
}

QCoro::Task<void> LocalSettingsRepository::setBetaEnabled(bool enabled)
{
    write(kBeta, enabled);
    co_return;
}

} // namespace kestrane::settings
