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
#include <memory>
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

class DiskInfo
{
public:
    struct Fields {
        qint64 free = 0;
        qint64 total = 0;
        qint64 used = 0;
    };

    DiskInfo(qint64 free, qint64 total, qint64 used);
    explicit DiskInfo(Fields fields);

    qint64 free() const { return d_->free; }
    qint64 total() const { return d_->total; }
    qint64 used() const { return d_->used; }
    const Fields &fields() const { return *d_; }

    // "free", "total", "used", each a required integer.
    KESTRANE_RECORD(DiskInfo)

    bool operator==(const DiskInfo &other) const { return d_ == other.d_; }
    const void *identity() const { return d_.get(); }

private:
    std::shared_ptr<const Fields> d_;
};

class Location
{
public:
    explicit Location(std::optional<QString> name = std::nullopt);

    const std::optional<QString> &name() const { return d_->name; }

    // "name" (a text or absent); "latitude" and "longitude" must be numbers when present and are
    // not kept.
    KESTRANE_RECORD(Location)

    bool operator==(const Location &other) const { return d_ == other.d_; }
    const void *identity() const { return d_.get(); }

private:
    struct Data {
        std::optional<QString> name;
    };
    std::shared_ptr<const Data> d_;
};

class BackupDestination
{
public:
    struct Fields {
        QString id;
        QString name;
        BackupType backupType = BackupType::UNKNOWN;
        utils::DateTime lastReport;
        bool enabled = true;
        std::optional<DiskInfo> diskInfo;
        std::optional<Location> lastLocation;
    };

    explicit BackupDestination(Fields fields);

    const QString &id() const { return d_->id; }
    const QString &name() const { return d_->name; }
    BackupType backupType() const { return d_->backupType; }
    const utils::DateTime &lastReport() const { return d_->lastReport; }
    bool enabled() const { return d_->enabled; }
    const std::optional<DiskInfo> &diskInfo() const { return d_->diskInfo; }
    const std::optional<Location> &lastLocation() const { return d_->lastLocation; }
    const Fields &fields() const { return *d_; }

    // "id" (absent: empty), "name", "backupType" (required; a name that is not one of the eight
    // reads as UNKNOWN), "lastReport", "enabled" (absent: true), "diskInfo", "lastLocation".
    KESTRANE_RECORD(BackupDestination)

    bool operator==(const BackupDestination &other) const { return d_ == other.d_; }
    const void *identity() const { return d_.get(); }

private:
    std::shared_ptr<const Fields> d_;
};

size_t qHash(const DiskInfo &value, size_t seed = 0);
size_t qHash(const Location &value, size_t seed = 0);
size_t qHash(const BackupDestination &value, size_t seed = 0);

} // namespace kestrane::vellix
