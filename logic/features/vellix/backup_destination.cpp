/*
 * Reads, writes and prints backup destinations with their disk information and location, and maps
 * backup types to their stored names. Field tables drive the functions of DiskInfo and
 * BackupDestination, while Location has its own, because it checks keys that it does not keep. A
 * type gets its name from a switch, and the way back searches the list of types by that same
 * switch, so the two directions agree.
 */
#include "features/vellix/backup_destination.h"

#include "utils/enum_names.h"
#include "utils/record_fields.h"

namespace kestrane::vellix
{

using utils::RecordReader;
using utils::textOf;

namespace
{

using utils::field;
using utils::Required;

// Required, but a name that is not one of the eight, or no text at all, reads as UNKNOWN.
struct BackupTypeCodec {
    // "TAPE" or a number gives UNKNOWN, and writing the record then stores "UNKNOWN": the original
    // name is not kept.
    static BackupType read(const QVariant &value)
    {
        return utils::isText(value)
            ? backupTypeFromName(value.toString()).value_or(BackupType::UNKNOWN)
            : BackupType::UNKNOWN;
    }
    static QVariant write(BackupType type) { return backupTypeName(type); }
};

constexpr auto kDiskInfoFields = std::make_tuple(field("free", &DiskInfoFields::free, Required),
    field("total", &DiskInfoFields::total, Required),
    field("used", &DiskInfoFields::used, Required));

using D = BackupDestination::Fields;
// An entry without Required may be missing, and its member then keeps the default, such as an
// empty id or enabled as true.
constexpr auto kDestinationFields
    = std::make_tuple(field("id", &D::id), field("name", &D::name, Required),
        field("backupType", &D::backupType, Required, BackupTypeCodec {}),
        field("lastReport", &D::lastReport, Required), field("enabled", &D::enabled),
        field("diskInfo", &D::diskInfo), field("lastLocation", &D::lastLocation));

} // namespace

const QList<BackupType> &allBackupTypes()
{
    // The search by name looks only through this list, so a type left out here could be written
    // but not found again by its name.
    static const QList<BackupType> all { BackupType::MASTER, BackupType::SECONDARY,
        BackupType::SHUTTLE, BackupType::OFFSITE, BackupType::LTO, BackupType::CLOUD,
        BackupType::ARCHIVE, BackupType::UNKNOWN };
    return all;
}

QString backupTypeName(BackupType type)
{
    switch (type) {
    case BackupType::MASTER:
        return QStringLiteral("MASTER");
    case BackupType::SECONDARY:
        return QStringLiteral("SECONDARY");
    case BackupType::SHUTTLE:
        return QStringLiteral("SHUTTLE");
    case BackupType::OFFSITE:
        return QStringLiteral("OFFSITE");
    case BackupType::LTO:
        return QStringLiteral("LTO");
    case BackupType::CLOUD:
        return QStringLiteral("CLOUD");
    case BackupType::ARCHIVE:
        return QStringLiteral("ARCHIVE");
    case BackupType::UNKNOWN:
        return QStringLiteral("UNKNOWN");
    }
    // Reached only by a value outside the enumerators; with no default case, the compiler can warn
    // about a new type without a name.
    return QString();
}

std::optional<BackupType> backupTypeFromName(const QString &name)
{
    return utils::valueNamed(name, allBackupTypes(), &backupTypeName);
}

QString toString(BackupType type)
{
    return QStringLiteral("BackupType.") + backupTypeName(type);
}

DiskInfo::DiskInfo(qint64 free, qint64 total, qint64 used)
    : SharedRecord(Fields { free, total, used })
{
}

KESTRANE_RECORD_JSON(DiskInfo, kDiskInfoFields)
KESTRANE_RECORD_TEXT(DiskInfo, kDiskInfoFields, "DiskInfo{", "}")

Location::Location(std::optional<QString> name)
    : SharedRecord(Fields { std::move(name) })
{
}

Location Location::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("Location"), map);
    std::optional<QString> name = r.optionalText(QStringLiteral("name"));
    // Both coordinates are read only for the check: a text fails here, a number is dropped.
    r.optionalReal(QStringLiteral("latitude"));
    r.optionalReal(QStringLiteral("longitude"));
    return Location(std::move(name));
}

QVariantMap Location::toJson() const
{
    // An absent name is still written, as null.
    return { { QStringLiteral("name"), utils::orNull(name()) } };
}

QString Location::toString() const
{
    return utils::recordText("Location(", { { "name", textOf(name()) } }, ")");
}

KESTRANE_RECORD_JSON(BackupDestination, kDestinationFields)
KESTRANE_RECORD_TEXT(BackupDestination, kDestinationFields, "BackupDestination(", ")")

} // namespace kestrane::vellix
