/*
 * Builds destinations and files from a few arguments, with defaults for what a test does not care
 * about, and reduces result lists to plain names or ids. Tests need that reduction because the
 * records compare by identity: two files built from equal values are not equal.
 */
#pragma once
// Destinations and files for the tests of the backup check.

#include "features/vellix/backup_destination.h"
#include "features/vellix/file_info.h"

#include <QStringList>

namespace kestrane::test_support
{

inline vellix::BackupDestination destination(const QString &id, const QString &name,
    const utils::DateTime &lastReport, bool enabled = true,
    vellix::BackupType type = vellix::BackupType::SHUTTLE,
    std::optional<QString> location = std::nullopt)
{
    vellix::BackupDestinationFields f;
    f.id = id;
    f.name = name;
    f.backupType = type;
    f.lastReport = lastReport;
    f.enabled = enabled;
    // Without a location the field keeps its default instead of holding a Location built from
    // nothing.
    if (location)
        f.lastLocation = vellix::Location(location);
    return vellix::BackupDestination(std::move(f));
}

inline vellix::FileInfo file(const QString &name, QStringList ids, qint64 size = 1024)
{
    return vellix::FileInfo(name, size, std::move(ids));
}

// Order and duplicates are kept, so comparing the names also checks the sorting.
inline QStringList namesOf(const QList<vellix::FileInfo> &files)
{
    QStringList names;
    for (const vellix::FileInfo &f : files)
        names.append(f.name());
    return names;
}

inline QStringList idsOf(const QList<vellix::BackupDestination> &destinations)
{
    QStringList ids;
    for (const vellix::BackupDestination &d : destinations)
        ids.append(d.id());
    return ids;
}

} // namespace kestrane::test_support
