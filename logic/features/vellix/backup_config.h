#pragma once
// The backup rules that the backup agent applied in a project's backup state.

#include "features/vellix/backup_destination.h"
#include "utils/record.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstddef>

namespace kestrane::vellix
{

// Durations of "validTimeDeltas" as whole seconds in documents.
struct DurationConverter {
    static std::chrono::microseconds fromJson(qint64 seconds);
    // Whole seconds, any fraction dropped (towards zero).
    static qint64 toJson(std::chrono::microseconds duration);
};

using ValidTimeDeltas = QMap<BackupType, std::chrono::microseconds>;

// MASTER, SECONDARY and SHUTTLE 5 days, OFFSITE 30 days, LTO 365 days, CLOUD, ARCHIVE and
// UNKNOWN 1 day.
const ValidTimeDeltas &defaultValidTimeDeltas();

struct BackupConfig {
    qint64 minimalBackupCount = 3;
    qint64 minimalLocationCount = 2;
    // A stored map replaces the defaults as a whole; a type it leaves out has no allowance.
    ValidTimeDeltas validTimeDeltas = defaultValidTimeDeltas();

    // "validTimeDeltas" maps type names to seconds; a key that is not a type name fails.
    KESTRANE_RECORD(BackupConfig)

    bool operator==(const BackupConfig &) const = default;
};

size_t qHash(const BackupConfig &config, size_t seed = 0);

// "120:00:00.000000": hours, minutes, seconds and microseconds.
QString durationText(std::chrono::microseconds duration);

} // namespace kestrane::vellix
