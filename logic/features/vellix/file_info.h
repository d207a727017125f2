#pragma once
// One file that the backup agent reports in a project's "backup_files" collection, and one item
// of the server's list of files that lack backups.
//
// Files compare by identity, like the destinations they name: a record equals only itself (and
// its copies, which share it).

#include "features/vellix/backup_destination.h"
#include "utils/record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kestrane::vellix
{

struct FileInfoFields {
    QString name;
    qint64 size = 0; // bytes
    QStringList backupIds; // the ids of the destinations that hold a copy
    QList<BackupDestination> backupDestinations;
};

class FileInfo : public utils::SharedRecord<FileInfoFields>
{
public:
    using SharedRecord::SharedRecord;
    FileInfo(QString name, qint64 size, QStringList backupIds,
        QList<BackupDestination> backupDestinations = {});

    const QString &name() const { return fields().name; }
    qint64 size() const { return fields().size; }
    const QStringList &backupIds() const { return fields().backupIds; }
    const QList<BackupDestination> &backupDestinations() const
    {
        return fields().backupDestinations;
    }
    // A new record (of its own identity) with these destinations in place of the file's.
    FileInfo withBackupDestinations(QList<BackupDestination> destinations) const;

    // "name", "size", "backupIds" required; "backupDestinations" absent gives the empty list.
    static FileInfo fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    // "FileInfo{name: A001.mov, size: 1024}"
    QString toString() const;
};

// The key of the file on the project's ignore list: the name, "-" and the size in bytes
// ("A-1.mov-1024").
QString ignoreKey(const QString &name, qint64 size);

} // namespace kestrane::vellix
