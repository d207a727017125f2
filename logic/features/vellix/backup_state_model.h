#pragma once
// A project's backup state as the backup agent reports it: the project document's map
// "backupState".

#include "features/vellix/backup_config.h"
#include "features/vellix/backup_destination.h"
#include "utils/date_time.h"
#include "utils/record.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstddef>

namespace kestrane::vellix
{

struct BackupStateModel {
    utils::DateTime lastChecked;
    qint64 totalFiles = 0;
    qint64 missingFiles = 0;
    qint64 totalBytes = 0;
    QList<BackupDestination> backupDestinations;
    BackupConfig backupConfig;

    // Every key is required.
    KESTRANE_RECORD(BackupStateModel)

    // The destinations compare by identity (see BackupDestination), so two states read from
    // separate documents are equal only when neither lists a destination.
    bool operator==(const BackupStateModel &) const = default;
};

size_t qHash(const BackupStateModel &state, size_t seed = 0);

} // namespace kestrane::vellix
