#include "features/vellix/backup_config.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

#include <cstdlib>

namespace kestrane::vellix
{

using namespace std::chrono_literals;

std::chrono::microseconds DurationConverter::fromJson(qint64 seconds)
{
    return std::chrono::seconds(seconds);
}

qint64 DurationConverter::toJson(std::chrono::microseconds duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

const ValidTimeDeltas &defaultValidTimeDeltas()
{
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

BackupConfig BackupConfig::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("BackupConfig"), map);
    BackupConfig c;
    c.minimalBackupCount = r.integer(QStringLiteral("minimalBackupCount"), 3);
    c.minimalLocationCount = r.integer(QStringLiteral("minimalLocationCount"), 2);
    if (const auto stored = r.optionalMap(QStringLiteral("validTimeDeltas"))) {
        c.validTimeDeltas = r.convert(QStringLiteral("validTimeDeltas"), [&](const QVariant &) {
            ValidTimeDeltas deltas;
            for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
                const auto type = backupTypeFromName(it.key());
                if (!type)
                    throw utils::InvalidValue(
                        QStringLiteral("\"%1\" is not a backup type").arg(it.key()));
                if (!utils::isInteger(it.value()))
                    throw utils::InvalidValue(QStringLiteral("the value of \"%1\" is %2, not whole "
                                                             "seconds")
                                                  .arg(it.key(), utils::kindOf(it.value())));
                deltas.insert(*type, DurationConverter::fromJson(utils::integerValue(it.value())));
            }
            return deltas;
        });
    }
    return c;
}

QVariantMap BackupConfig::toJson() const
{
    QVariantMap deltas;
    for (auto it = validTimeDeltas.constBegin(); it != validTimeDeltas.constEnd(); ++it)
        deltas.insert(backupTypeName(it.key()), DurationConverter::toJson(it.value()));
    return { { QStringLiteral("minimalBackupCount"), minimalBackupCount },
        { QStringLiteral("minimalLocationCount"), minimalLocationCount },
        { QStringLiteral("validTimeDeltas"), deltas } };
}

QString durationText(std::chrono::microseconds duration)
{
    const qint64 total = duration.count();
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

QString BackupConfig::toString() const
{
    QStringList deltas;
    for (auto it = validTimeDeltas.constBegin(); it != validTimeDeltas.constEnd(); ++it)
        deltas.append(vellix::toString(it.key()) + QStringLiteral(": ") + durationText(it.value()));
    return utils::recordText("BackupConfig(",
        { { "minimalBackupCount", utils::textOf(minimalBackupCount) },
            { "minimalLocationCount", utils::textOf(minimalLocationCount) },
            { "validTimeDeltas",
                QLatin1Char('{') + deltas.join(QStringLiteral(", ")) + QLatin1Char('}') } },
        ")");
}

size_t qHash(const BackupConfig &config, size_t seed)
{
    size_t deltas = 0;
    for (auto it = config.validTimeDeltas.constBegin(); it != config.validTimeDeltas.constEnd();
         ++it)
        deltas ^= utils::hashFields(0, it.key(), static_cast<qint64>(it.value().count()));
    return utils::hashFields(seed, config.minimalBackupCount, config.minimalLocationCount, deltas);
}

} // namespace kestrane::vellix
