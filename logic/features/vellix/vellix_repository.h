#pragma once
// The backup agent's reports of a project ("backup_files", "backup_destinations"), the server's
// list of the files that lack backups ("missing_files") and the project's ignore list
// ("backup_ignored"). Holds no state.

#include "async/clock.h"
#include "async/stream.h"
#include "features/vellix/backup_destination.h"
#include "features/vellix/file_info.h"
#include "firebase/firestore/firestore.h"
#include "utils/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::firebase
{
class FirebaseFunctions;
}

namespace kestrane::vellix
{

class IVellixRepository
{
public:
    virtual ~IVellixRepository() = default;

    // The project's reported files, live; a document that cannot be read is logged and left out.
    virtual async::Stream<QList<FileInfo>> files(const QString &projectId) = 0;
    // The project's destinations (the document id as "id"), live, the same way.
    virtual async::Stream<QList<BackupDestination>> destinations(const QString &projectId) = 0;
    // One list from the server function "missing_files", then done; a failed call or an item
    // that is no FileInfo is an error event.
    virtual async::Stream<QList<FileInfo>> missingFiles(const QString &projectId) = 0;
    // Puts the files of the ignore keys on the project's ignore list for 365 days: the commits
    // (100 keys each) all start at once, before this returns its task; the task ends when every
    // commit has ended and throws the first failure (the commits before it stay written). A key
    // that is no ignore key throws std::invalid_argument before anything is written.
    virtual QCoro::Task<void> ignoreFiles(const QString &projectId, QStringList keys) = 0;
};

// One key of the ignore list, split at its last "-".
struct IgnoreEntry {
    QString name;
    qint64 size = 0;
};
// Throws std::invalid_argument when the key has no "-" or what follows is no decimal integer.
IgnoreEntry parseIgnoreKey(const QString &key);
// The document id of a key below "backup_ignored": the key itself, with "%" and "/" written as
// "%25" and "%2F" so that every key is one path segment; a key longer than the store takes is
// shortened and ends in its SHA-256.
QString ignoreDocumentId(const QString &key);
// The fields of the ignore document: "name", "size", "ignoredUntil" (now plus 365 days, in UTC)
// and "reason" ("").
QVariantMap ignoreDocument(const IgnoreEntry &entry, const utils::DateTime &now);
// The keys in commits of at most 100, in order.
inline constexpr int kIgnoreKeysPerCommit = 100;
QList<QStringList> ignoreCommits(const QStringList &keys);

class VellixRepository : public IVellixRepository
{
public:
    // On the application's document store and its server functions of "europe-west1".
    VellixRepository();
    // On the given store and functions client (which must outlive the repository; none: the
    // application's); the times come from the clock (the default clock when none).
    explicit VellixRepository(firebase::Firestore db,
        firebase::FirebaseFunctions *functions = nullptr, async::Clock *clock = nullptr);

    async::Stream<QList<FileInfo>> files(const QString &projectId) override;
    async::Stream<QList<BackupDestination>> destinations(const QString &projectId) override;
    async::Stream<QList<FileInfo>> missingFiles(const QString &projectId) override;
    QCoro::Task<void> ignoreFiles(const QString &projectId, QStringList keys) override;

private:
    firebase::Firestore &db();
    firebase::FirebaseFunctions &functions();

    std::optional<firebase::Firestore> m_db; // none: the application's, taken on first use
    firebase::FirebaseFunctions *m_functions = nullptr;
    async::Clock *m_clock = nullptr;
};

} // namespace kestrane::vellix
