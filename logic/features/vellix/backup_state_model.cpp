#include "features/vellix/backup_state_model.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::vellix
{

BackupStateModel BackupStateModel::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("BackupStateModel"), map);
    BackupStateModel s;
    s.lastChecked = r.requiredDate(QStringLiteral("lastChecked"));
    s.totalFiles = r.requiredInteger(QStringLiteral("totalFiles"));
    s.missingFiles = r.requiredInteger(QStringLiteral("missingFiles"));
    s.totalBytes = r.requiredInteger(QStringLiteral("totalBytes"));
    s.backupDestinations
        = r.requiredRecordList(QStringLiteral("backupDestinations"), BackupDestination::fromJson);
    s.backupConfig = r.requiredRecord(QStringLiteral("backupConfig"), BackupConfig::fromJson);
    return s;
}

QVariantMap BackupStateModel::toJson() const
{
    QVariantList destinations;
    for (const BackupDestination &d : backupDestinations)
        destinations.append(d.toJson());
    return { { QStringLiteral("lastChecked"), utils::dateText(lastChecked) },
        { QStringLiteral("totalFiles"), totalFiles },
        { QStringLiteral("missingFiles"), missingFiles },
        { QStringLiteral("totalBytes"), totalBytes },
        { QStringLiteral("backupDestinations"), destinations },
        { QStringLiteral("backupConfig"), backupConfig.toJson() } };
}

QString BackupStateModel::toString() const
{
    using utils::textOf;
    return utils::recordText("BackupStateModel(",
        { { "lastChecked", textOf(lastChecked) }, { "totalFiles", textOf(totalFiles) },
            { "missingFiles", textOf(missingFiles) }, { "totalBytes", textOf(totalBytes) },
            { "backupDestinations", textOf(backupDestinations) },
            { "backupConfig", backupConfig.toString() } },
        ")");
}

size_t qHash(const BackupStateModel &state, size_t seed)
{
    return utils::hashFields(seed, state.lastChecked, state.totalFiles, state.missingFiles,
        state.totalBytes, state.backupDestinations, state.backupConfig);
}

} // namespace kestrane::vellix
