/*
 * Reads file records from maps, writes them back and derives changed copies. Reading collects the
 * checked values in locals and builds the record last, so a bad field never leaves a half-filled
 * one. Each path that makes a record here ends in the same constructor, which packs the values
 * into the shared field block.
 */
#include "features/vellix/file_info.h"

#include "utils/record_reader.h"

namespace kestrane::vellix
{

using utils::RecordReader;

FileInfo::FileInfo(
    QString name, qint64 size, QStringList backupIds, QList<BackupDestination> backupDestinations)
    : SharedRecord(
        Fields { std::move(name), size, std::move(backupIds), std::move(backupDestinations) })
{
}

FileInfo FileInfo::withBackupDestinations(QList<BackupDestination> destinations) const
{
    // The name and ids are copied because their getters return references into this record, which
    // stays as it is.
    return FileInfo(name(), size(), backupIds(), std::move(destinations));
}

FileInfo FileInfo::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("FileInfo"), map);
    QString name = r.requiredText(QStringLiteral("name"));
    const qint64 size = r.requiredInteger(QStringLiteral("size"));
    QStringList ids = r.requiredTextList(QStringLiteral("backupIds"));
    QList<BackupDestination> destinations;
    if (const std::optional<QVariantList> list
        = r.optionalList(QStringLiteral("backupDestinations"))) {
        destinations.reserve(list->size());
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QVariant &element = list->at(i);
            // The lambda ignores its argument and uses the captured element, next to the index the
            // message needs. Indexes count from zero, so a bad second entry is "element 1".
            destinations.append(
                r.convert(QStringLiteral("backupDestinations"), [&](const QVariant &) {
                    if (!utils::isMap(element))
                        throw utils::InvalidValue(QStringLiteral("element %1 is %2, not a map")
                                                      .arg(i)
                                                      .arg(utils::kindOf(element)));
                    return BackupDestination::fromJson(element.toMap());
                }));
        }
    }
    return FileInfo(std::move(name), size, std::move(ids), std::move(destinations));
}

QVariantMap FileInfo::toJson() const
{
    QVariantList destinations;
    for (const BackupDestination &d : backupDestinations())
        destinations.append(d.toJson());
    // The destinations are written even when empty, so a map read without that key comes back with
    // an empty list under it.
    return { { QStringLiteral("name"), name() }, { QStringLiteral("size"), size() },
        { QStringLiteral("backupIds"), backupIds() },
        { QStringLiteral("backupDestinations"), destinations } };
}

QString FileInfo::toString() const
{
    return QStringLiteral("FileInfo{name: ") + name() + QStringLiteral(", size: ")
        + QString::number(size()) + QLatin1Char('}');
}

QString ignoreKey(const QString &name, qint64 size)
{
    // A name may hold dashes itself, so the size starts after the last dash, not the first.
    return name + QLatin1Char('-') + QString::number(size);
}

} // namespace kestrane::vellix
