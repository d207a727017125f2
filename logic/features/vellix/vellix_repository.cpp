/*
 * Reads a project's backup reports as live queries, asks a server function for the files without
 * backups, and writes ignore entries to the store in batches. The reads map query snapshots to
 * records, while the function's single answer is pushed into a stream by a coroutine that checks
 * for cancellation. Ignoring runs in a fixed order: parse the keys, build a document id and fields
 * for each, start the commits, then await them. The store and the functions client are reached
 * through accessors that fill them in on first use.
 */
#include "features/vellix/vellix_repository.h"

#include "firebase/firestore/document_id.h"
#include "firebase/functions/firebase_functions.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/document_store.h"
#include "utils/snapshot_parsing.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include <exception>
#include <memory>
#include <stdexcept>

namespace kestrane::vellix
{
namespace
{

constexpr qint64 kIgnoreDays = 365;

QString collectionOf(const QString &projectId, const char *name)
{
    return QStringLiteral("projects/") + projectId + QLatin1Char('/') + QLatin1String(name);
}

// The server's answer read as files: a list of maps.
QList<FileInfo> readMissingFiles(const QJsonValue &answer)
{
    // Throwing instead of returning an empty list keeps a malformed answer apart from "no files
    // are missing".
    if (!answer.isArray())
        throw std::runtime_error("missing_files did not answer with a list");
    QList<FileInfo> files;
    const QJsonArray items = answer.toArray();
    files.reserve(items.size());
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            throw std::runtime_error("an item of missing_files is not a map");
        files.append(FileInfo::fromJson(item.toObject().toVariantMap()));
    }
    return files;
}

// One call of "missing_files" for a subscriber; cancelling drops its answer.
struct PendingCall {
    bool cancelled = false;
    std::optional<QCoro::Task<void>> task;
};

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references could dangle after the co_await.
QCoro::Task<void> deliver(firebase::HttpsCallable callable, QString projectId,
    async::StreamSink<QList<FileInfo>> sink, std::shared_ptr<PendingCall> pending)
{
    QList<FileInfo> files;
    try {
        auto calling = callable.call(QJsonObject { { QStringLiteral("projectId"), projectId } });
        const QJsonValue answer = firebase::decodeCallableValue(co_await std::move(calling));
        files = readMissingFiles(answer);
    } catch (const std::exception &) {
        // A cancelled subscriber gets neither the error nor the close.
        if (!pending->cancelled) {
            sink.addError(std::current_exception());
            sink.close();
        }
        co_return;
    }
    if (pending->cancelled)
        co_return;
    // This stands outside the try, so an exception thrown while delivering is not reported to the
    // subscriber as a failed call.
    sink.add(files);
    sink.close();
}

} // namespace

// Splitting at the last dash lets names contain dashes: "a-b.mov-1180" gives "a-b.mov" and 1180.
// The dash is dropped, so a size is never negative, and "-5" is accepted as an empty name with
// size 5.
IgnoreEntry parseIgnoreKey(const QString &key)
{
    const qsizetype dash = key.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const qint64 size = dash < 0 ? 0 : key.mid(dash + 1).toLongLong(&ok);
    // ok is false without a dash, with nothing after it, or for a number beyond 64 bits.
    // toLongLong would take "+5", so the sign is refused separately.
    if (!ok || key.mid(dash + 1).startsWith(QLatin1Char('+')))
        throw std::invalid_argument(
            "not an ignore key (name, \"-\", size in bytes): " + key.toStdString());
    return { key.left(dash), size };
}

QString ignoreDocumentId(const QString &key)
{
    QString id = key;
    // "%" must be replaced first, or the "%" of each "%2F" would be escaped again. "a/b%" becomes
    // "a%2Fb%25".
    id.replace(QLatin1Char('%'), QStringLiteral("%25"));
    id.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    const QByteArray utf8 = id.toUtf8();
    // The limit counts UTF-8 bytes, not characters, so the encoded form is measured.
    if (utf8.size() <= firebase::kMaxDocumentIdBytes)
        return id;
    // A prefix of whole characters, then the digest of the whole key.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    QString prefix;
    qsizetype bytes = 0;
    // The digest is 64 hex digits and "~" takes one byte, which leaves the limit less 65 bytes for
    // the prefix.
    const qsizetype room = firebase::kMaxDocumentIdBytes - 1 - digest.size();
    for (qsizetype i = 0; i < id.size(); ++i) {
        // A surrogate pair is measured and copied as one unit of 4 bytes; half of it has no valid
        // UTF-8 form.
        const qsizetype n = (id.at(i).isHighSurrogate() && i + 1 < id.size())
            ? id.mid(i, 2).toUtf8().size()
            : QString(id.at(i)).toUtf8().size();
        if (bytes + n > room)
            break;
        bytes += n;
        if (id.at(i).isHighSurrogate() && i + 1 < id.size()) {
            prefix += id.mid(i, 2);
            ++i;
        } else {
            prefix += id.at(i);
        }
    }
    // Long keys that share a prefix still differ in the digest, and the same key gives the same id
    // each time, so ignoring a file again writes to its existing document.
    return prefix + QLatin1Char('~') + digest;
}

QVariantMap ignoreDocument(const IgnoreEntry &entry, const utils::DateTime &now)
{
    // 365 days are 31,536,000,000,000 microseconds, which needs the 64-bit factors. These are days
    // of 24 hours, so a span across a leap day ends one calendar date earlier.
    const utils::DateTime until
        = now.toUtc().addMicroseconds(kIgnoreDays * 24 * 3600 * qint64(1000000));
    return { { QStringLiteral("name"), entry.name }, { QStringLiteral("size"), entry.size },
        { QStringLiteral("ignoredUntil"), until.toIso8601String() },
        { QStringLiteral("reason"), QString() } };
}

// 250 keys give groups of 100, 100 and 50; no keys give no group. ignoreFiles draws the same
// limits with its own counter, so the two must change together.
QList<QStringList> ignoreCommits(const QStringList &keys)
{
    QList<QStringList> commits;
    for (qsizetype i = 0; i < keys.size(); i += kIgnoreKeysPerCommit)
        commits.append(keys.mid(i, kIgnoreKeysPerCommit));
    return commits;
}

VellixRepository::VellixRepository() = default;

VellixRepository::VellixRepository(
    firebase::Firestore db, firebase::FirebaseFunctions *functions, async::Clock *clock)
    : m_db(std::move(db))
    , m_functions(functions)
    , m_clock(clock)
{
}

firebase::Firestore &VellixRepository::db()
{
    if (!m_db)
        m_db = repositories::defaultFirestore();
    return *m_db;
}

firebase::FirebaseFunctions &VellixRepository::functions()
{
    if (!m_functions)
        m_functions
            = &firebase::FirebaseFunctions::instanceFor(repositories::cloudFunctionsRegion());
    return *m_functions;
}

async::Stream<QList<FileInfo>> VellixRepository::files(const QString &projectId)
{
    return repositories::queryStream(db().collection(collectionOf(projectId, "backup_files")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &FileInfo::fromJson);
        });
}

async::Stream<QList<BackupDestination>> VellixRepository::destinations(const QString &projectId)
{
    return repositories::queryStream(
        db().collection(collectionOf(projectId, "backup_destinations")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &BackupDestination::fromJson);
        });
}

async::Stream<QList<FileInfo>> VellixRepository::missingFiles(const QString &projectId)
{
    firebase::HttpsCallable callable = functions().httpsCallable(
        QStringLiteral("missing_files"), repositories::kCloudFunctionTimeout);
    // The callable and the id are captured by value and the repository is not, so the handler does
    // not depend on the repository's lifetime.
    return async::Stream<QList<FileInfo>>::create(
        [callable, projectId](async::StreamSink<QList<FileInfo>> sink) -> std::function<void()> {
            auto pending = std::make_shared<PendingCall>();
            // QCoro tasks start at once, so pending must exist before this line for the coroutine
            // to share it.
            pending->task.emplace(deliver(callable, projectId, sink, pending));
            return [pending] { pending->cancelled = true; };
        });
}

// projectId is a reference and is read only before the first co_await; keep it so, since the
// caller's string may be gone afterwards.
QCoro::Task<void> VellixRepository::ignoreFiles(const QString &projectId, QStringList keys)
{
    // Every key is checked before the first write.
    QList<IgnoreEntry> entries;
    entries.reserve(keys.size());
    for (const QString &key : keys)
        entries.append(parseIgnoreKey(key));

    async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
    const firebase::CollectionReference ignored
        = db().collection(collectionOf(projectId, "backup_ignored"));
    // The batches live in this frame while their commits run.
    std::vector<std::unique_ptr<firebase::WriteBatch>> batches;
    std::vector<QCoro::Task<void>> commits;
    auto batch = std::make_unique<firebase::WriteBatch>(db().batch());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The tick count is passed on as microseconds, so the clock's time points must tick in
        // microseconds.
        const utils::DateTime now = utils::DateTime::fromMicrosecondsSinceEpoch(
            clock.now().time_since_epoch().count(), true);
        // Merge keeps other fields of an existing document, while the four written here, the empty
        // reason included, replace the old values.
        batch->set(ignored.document(ignoreDocumentId(keys.at(i))),
            ignoreDocument(entries.at(i), now), firebase::SetOption::Merge);
        // With 250 keys this is true after keys 100, 200 and 250. With no keys the loop never runs
        // and nothing is committed.
        if ((i + 1) % kIgnoreKeysPerCommit == 0 || i + 1 == keys.size()) {
            // The batch moves into the vector before its commit starts; the unique_ptr keeps its
            // address fixed when the vector grows.
            batches.push_back(std::move(batch));
            commits.push_back(batches.back()->commit());
            batch = std::make_unique<firebase::WriteBatch>(db().batch());
        }
    }
    std::exception_ptr failure;
    for (QCoro::Task<void> &commit : commits) {
        try {
            // Each commit is awaited even after a failure, because leaving early would destroy
            // batches whose commits still run. The error kept is the first in commit order, not in
            // time.
            co_await std::move(commit);
        } catch (const std::exception &) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrane::vellix
