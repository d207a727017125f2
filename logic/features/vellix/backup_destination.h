#pragma once
// A backup destination as the backup agent reports it: one document per destination in a
// project's "backup_destinations" collection, and the destinations listed in a project's
// backup state.
//
// Destinations, their disk information and their location compare by identity: a record equals
// only itself (and its copies, which share it); two reads of the same document give two
// different records.

#include "utils/date_time.h"
#include "utils/record.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::vellix
{

// Stored under the names, upper case, in this order.
enum class BackupType { MASTER, SECONDARY, SHUTTLE, OFFSITE, LTO, CLOUD, ARCHIVE, UNKNOWN };

const QList<BackupType> &allBackupTypes();
QString backupTypeName(BackupType type); // "MASTER"
std::optional<BackupType> backupTypeFromName(const QString &name); // exact names only
QString toString(BackupType type); // "BackupType.MASTER"
inline QString textOf(BackupType type)
{
    return toString(type);
}

struct DiskInfoFields {
    qint64 free = 0;
    qint64 total = 0;
    qint64 used = 0;
};

class DiskInfo : public utils::SharedRecord<DiskInfoFields>
{
public:
    using SharedRecord::SharedRecord;
    DiskInfo(qint64 free, qint64 total, qint64 used);

    qint64 free() const { return fields().free; }
    qint64 total() const { return fields().total; }
    qint64 used() const { return fields().used; }

    // "free", "total", "used", each a required integer.
    KESTRANE_RECORD(DiskInfo)
};

struct LocationFields {
    std::optional<QString> name;
};

class Location : public utils::SharedRecord<LocationFields>
{
public:
    explicit Location(std::optional<QString> name = std::nullopt);

    const std::optional<QString> &name() const { return fields().name; }

    // "name" (a text or absent); "latitude" and "longitude" must be numbers when present and are
    // not kept.
    KESTRANE_RECORD(Location)
};

struct BackupDestinationFields {
    QString id;
    QString name;
    BackupType backupType = BackupType::UNKNOWN;
    utils::DateTime lastReport;
    bool enabled = true;
    std::optional<DiskInfo> diskInfo;
    std::optional<Location> lastLocation;
};

class BackupDestination : public utils::SharedRecord<BackupDestinationFields>
{
public:
    using SharedRecord::SharedRecord;

    const QString &id() const { return fields().id; }
    const QString &name() const { return fields().name; }
    BackupType backupType() const { return fields().backupType; }
    const utils::DateTime &lastReport() const { return fields().lastReport; }
    bool enabled() const { return fields().enabled; }
    const std::optional<DiskInfo> &diskInfo() const { return fields().diskInfo; }
    const std::optional<Location> &lastLocation() const { return fields().lastLocation; }

    // "id" (absent: empty), "name", "backupType" (required; a name that is not one of the eight
    // reads as UNKNOWN), "lastReport", "enabled" (absent: true), "diskInfo", "lastLocation".
    KESTRANE_RECORD(BackupDestination)
};

} // namespace kestrane::vellix
