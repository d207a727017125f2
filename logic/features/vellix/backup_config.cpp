/*
 * Reads the backup rules from documents, writes them back, and gives their text and hash. The
 * field table ties each key to its member; the allowances need a codec of their own, as their keys
 * are type names and their values durations. Durations are held in microseconds but stored as
 * whole seconds, so both directions go through DurationConverter. A bad allowance throws during
 * reading, so no partly read map is returned.
 */
#include "features/vellix/backup_config.h"

#include "utils/record_fields.h"

#include <cstdlib>

namespace kestrane::vellix
{

using namespace std::chrono_literals;

namespace
{

using utils::field;

// A map from backup type names to whole seconds; a key that is not a type name fails.
struct TimeDeltasCodec {
    static ValidTimeDeltas read(const QVariant &value)
    {
        const QVariantMap stored = utils::mapValue(value);
        ValidTimeDeltas deltas;
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            const auto type = backupTypeFromName(it.key());
            if (!type)
                throw utils::InvalidValue(
                    QStringLiteral("\"%1\" is not a backup type").arg(it.key()));
            // A fraction such as 1.5 is refused here, not rounded.
            if (!utils::isInteger(it.value()))
                throw utils::InvalidValue(
                    QStringLiteral("the value of \"%1\" is %2, not whole seconds")
                        .arg(it.key(), utils::kindOf(it.value())));
            deltas.insert(*type, DurationConverter::fromJson(utils::integerValue(it.value())));
        }
        return deltas;
    }
    static QVariant write(const ValidTimeDeltas &deltas)
    {
        QVariantMap map;
        for (auto it = deltas.constBegin(); it != deltas.constEnd(); ++it)
            map.insert(backupTypeName(it.key()), DurationConverter::toJson(it.value()));
        return map;
    }
    // "{BackupType.MASTER: 120:00:00.000000, …}"
    static QString text(const ValidTimeDeltas &deltas)
    {
        QStringList entries;
        for (auto it = deltas.constBegin(); it != deltas.constEnd(); ++it)
            entries.append(toString(it.key()) + QStringLiteral(": ") + durationText(it.value()));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    static size_t hash(const ValidTimeDeltas &deltas)
    {
        // Each entry is hashed from seed 0 and joined by XOR, so their order does not matter; an
        // empty map gives 0.
        size_t h = 0;
        for (auto it = deltas.constBegin(); it != deltas.constEnd(); ++it)
            h ^= utils::hashFields(0, it.key(), static_cast<qint64>(it.value().count()));
        return h;
    }
};

// A stored allowance map replaces the defaults as a whole.
constexpr auto kConfigFields
    = std::make_tuple(field("minimalBackupCount", &BackupConfig::minimalBackupCount),
        field("minimalLocationCount", &BackupConfig::minimalLocationCount),
        field("validTimeDeltas", &BackupConfig::validTimeDeltas, 0, TimeDeltasCodec {}));

} // namespace

std::chrono::microseconds DurationConverter::fromJson(qint64 seconds)
{
    return std::chrono::seconds(seconds);
}

qint64 DurationConverter::toJson(std::chrono::microseconds duration)
{
    // 90.5 s gives 90 and -90.5 s gives -90, so a fraction does not survive writing and reading
    // back.
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

const ValidTimeDeltas &defaultValidTimeDeltas()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ValidTimeDeltas defaults {
        { BackupType::MASTER, 432000s },
        { BackupType::SECONDARY, 432000s },
        { BackupType::SHUTTLE, 432000s },
        { BackupType::OFFSITE, 2592000s },
        { BackupType::LTO, 31536000s },
        { BackupType::CLOUD, 86400s },
        { BackupType::ARCHIVE, 86400s },
        { BackupType::UNKNOWN, 86400s },
    };
    return defaults;
}

QString durationText(std::chrono::microseconds duration)
{
    const qint64 total = duration.count();
    // The parts come from the magnitude, so the sign appears once, in front: -90.5 s is 90500000
    // microseconds, which gives "-0:01:30.500000". Hours are neither padded nor turned into days,
    // so 5 days read "120:00:00.000000".
    const qint64 magnitude = std::llabs(total);
    const qint64 hours = magnitude / 3'600'000'000;
    const qint64 minutes = magnitude / 60'000'000 % 60;
    const qint64 seconds = magnitude / 1'000'000 % 60;
    const qint64 micros = magnitude % 1'000'000;
    return (total < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1:%2:%3.%4")
              .arg(hours)
              .arg(minutes, 2, 10, QLatin1Char('0'))
              .arg(seconds, 2, 10, QLatin1Char('0'))
              .arg(micros, 6, 10, QLatin1Char('0'));
}

KESTRANE_RECORD_FUNCTIONS(BackupConfig, kConfigFields, "BackupConfig(", ")")

} // namespace kestrane::vellix
