#include "features/vellix/backup_destination.h"

#include "utils/record_reader.h"
#include "utils/text_form.h"

#include <QHashFunctions>

namespace kestrane::vellix
{

using utils::RecordReader;
using utils::textOf;

const QList<BackupType> &allBackupTypes()
{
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
    return QString();
}

std::optional<BackupType> backupTypeFromName(const QString &name)
{
    for (const BackupType t : allBackupTypes()) {
        if (backupTypeName(t) == name)
            return t;
    }
    return std::nullopt;
}

QString toString(BackupType type)
{
    return QStringLiteral("BackupType.") + backupTypeName(type);
}

DiskInfo::DiskInfo(qint64 free, qint64 total, qint64 used)
    : d_(std::make_shared<const Data>(Data { free, total, used }))
{
}

DiskInfo DiskInfo::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("DiskInfo"), map);
    const qint64 free = r.requiredInteger(QStringLiteral("free"));
    const qint64 total = r.requiredInteger(QStringLiteral("total"));
    const qint64 used = r.requiredInteger(QStringLiteral("used"));
    return DiskInfo(free, total, used);
}

QVariantMap DiskInfo::toJson() const
{
    return { { QStringLiteral("free"), free() }, { QStringLiteral("total"), total() },
        { QStringLiteral("used"), used() } };
}

QString DiskInfo::toString() const
{
    return utils::recordText("DiskInfo{",
        { { "free", textOf(free()) }, { "total", textOf(total()) }, { "used", textOf(used()) } },
        "}");
}

Location::Location(std::optional<QString> name)
    : d_(std::make_shared<const Data>(Data { std::move(name) }))
{
}

Location Location::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("Location"), map);
    std::optional<QString> name = r.optionalText(QStringLiteral("name"));
    r.optionalReal(QStringLiteral("latitude"));
    r.optionalReal(QStringLiteral("longitude"));
    return Location(std::move(name));
}

QVariantMap Location::toJson() const
{
    return { { QStringLiteral("name"), utils::orNull(name()) } };
}

QString Location::toString() const
{
    return utils::recordText("Location(", { { "name", textOf(name()) } }, ")");
}

BackupDestination::BackupDestination(Fields fields)
    : d_(std::make_shared<const Fields>(std::move(fields)))
{
}

BackupDestination BackupDestination::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("BackupDestination"), map);
    Fields f;
    f.id = r.text(QStringLiteral("id"));
    f.name = r.requiredText(QStringLiteral("name"));
    if (r.isAbsent(QStringLiteral("backupType")))
        r.fail(QStringLiteral("backupType"), QStringLiteral("a required value is missing"));
    const QVariant type = r.raw(QStringLiteral("backupType"));
    f.backupType = utils::isText(type)
        ? backupTypeFromName(type.toString()).value_or(BackupType::UNKNOWN)
        : BackupType::UNKNOWN;
    f.lastReport = r.requiredDate(QStringLiteral("lastReport"));
    f.enabled = r.flag(QStringLiteral("enabled"), true);
    f.diskInfo = r.optionalRecord(QStringLiteral("diskInfo"), DiskInfo::fromJson);
    f.lastLocation = r.optionalRecord(QStringLiteral("lastLocation"), Location::fromJson);
    return BackupDestination(std::move(f));
}

QVariantMap BackupDestination::toJson() const
{
    return {
        { QStringLiteral("id"), id() },
        { QStringLiteral("name"), name() },
        { QStringLiteral("backupType"), backupTypeName(backupType()) },
        { QStringLiteral("lastReport"), utils::dateText(lastReport()) },
        { QStringLiteral("enabled"), enabled() },
        { QStringLiteral("diskInfo"), diskInfo() ? QVariant(diskInfo()->toJson()) : QVariant() },
        { QStringLiteral("lastLocation"),
            lastLocation() ? QVariant(lastLocation()->toJson()) : QVariant() },
    };
}

QString BackupDestination::toString() const
{
    return utils::recordText("BackupDestination(",
        { { "id", id() }, { "name", name() }, { "backupType", textOf(backupType()) },
            { "lastReport", textOf(lastReport()) }, { "enabled", textOf(enabled()) },
            { "diskInfo", textOf(diskInfo()) }, { "lastLocation", textOf(lastLocation()) } },
        ")");
}

size_t qHash(const DiskInfo &value, size_t seed)
{
    return ::qHash(value.identity(), seed);
}
size_t qHash(const Location &value, size_t seed)
{
    return ::qHash(value.identity(), seed);
}
size_t qHash(const BackupDestination &value, size_t seed)
{
    return ::qHash(value.identity(), seed);
}

} // namespace kestrane::vellix
