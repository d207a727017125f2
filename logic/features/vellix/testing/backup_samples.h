#pragma once
// Destinations and files for the tests of the backup check.

#include "features/vellix/backup_destination.h"
#include "features/vellix/file_info.h"

#include <QStringList>

namespace kestrane::vellix::testing
{

inline BackupDestination destination(const QString &id, const QString &name,
    const utils::DateTime &lastReport, bool enabled = true, BackupType type = BackupType::SHUTTLE,
    std::optional<QString> location = std::nullopt)
{
    BackupDestinationFields f;
    f.id = id;
    f.name = name;
    f.backupType = type;
    f.lastReport = lastReport;
    f.enabled = enabled;
    if (location)
        f.lastLocation = Location(location);
    return BackupDestination(std::move(f));
}

inline FileInfo file(const QString &name, QStringList ids, qint64 size = 1024)
{
    return FileInfo(name, size, std::move(ids));
}

inline QStringList namesOf(const QList<FileInfo> &files)
{
    QStringList names;
    for (const FileInfo &f : files)
        names.append(f.name());
    return names;
}

inline QStringList idsOf(const QList<BackupDestination> &destinations)
{
    QStringList ids;
    for (const BackupDestination &d : destinations)
        ids.append(d.id());
    return ids;
}

} // namespace kestrane::vellix::testing
