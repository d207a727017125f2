/*
 * Keeps a project's transfers in Firestore, lists the local folder they are compared with, and
 * prepares the requests that move the files. Below projects/<project>/transfers there is one
 * document per user and machine, with its files in a "files" collection, and an entry "all" with
 * the files of the whole project. Reads are streams that give a complete new list for each
 * snapshot. Writes are merges, because progress, switch and registration share one machine
 * document and each must leave the others' fields alone. The cloud clients are fetched at first
 * use unless they were passed in.
 */
#include "features/transfer/transfers_repository.h"

#include "async/tasks.h"
#include "files/folder_watcher.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/storage/firebase_storage.h"
#include "logging/logger.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"
#include "utils/snapshot_parsing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>

#include <stdexcept>

namespace kestrane::transfer
{
namespace
{

using firebase::SetOption;

constexpr int kBatchSize = 500;
// How long the folder has to be quiet before localFiles() lists it again.
constexpr async::Duration kLocalListingQuiet { 5000 };

logging::Logger &transfersRepositoryLog()
{
    return utils::logger(utils::kTransfersRepositoryLogger);
}

QString transfersOf(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/transfers");
}

// For "p1", "u1" and "MAC-1" this gives projects/p1/transfers/u1@MAC-1. The user comes before the
// machine here, but the public writing methods take the machine first; all are strings, so the
// compiler does not notice a swap.
QString machineDocument(const QString &projectId, const QString &userId, const QString &machineId)
{
    return transfersOf(projectId) + QLatin1Char('/') + userId + QLatin1Char('@') + machineId;
}

QString machineFile(const QString &projectId, const QString &userId, const QString &machineId,
    const QString &filePath)
{
    // Readers and writers have to derive the document name from the path in this one way, or the
    // same file would end up in two documents.
    return machineDocument(projectId, userId, machineId) + QStringLiteral("/files/")
        + transferDocumentId(filePath);
}

async::Stream<QList<TransferFile>> fileList(const firebase::Query &query)
{
    return repositories::queryStream(query).map([](const firebase::QuerySnapshot &snapshot) {
        return utils::SnapshotParsing::parseSnapshots(snapshot, &TransferFile::fromJson);
    });
}

} // namespace

// The fields left out are not the registering machine's to set. Registration merges, so what is
// stored for them survives: a machine that an administrator has switched on stays on when it
// registers again.
QVariantMap registrationFields(const TransferMachine &machine)
{
    QVariantMap map = machine.toJson();
    map.remove(QStringLiteral("enabled"));
    map.remove(QStringLiteral("percentDone"));
    map.remove(QStringLiteral("role"));
    return map;
}

TransfersRepository::TransfersRepository()
    : TransfersRepository(Dependencies {})
{
}

TransfersRepository::TransfersRepository(Dependencies dependencies)
    : d(std::move(dependencies))
{
}

TransfersRepository::~TransfersRepository() = default;

// A database passed in the dependencies wins; otherwise the default one is fetched at the first
// call and kept. functions() and storage() work the same way.
firebase::Firestore &TransfersRepository::db()
{
    if (!d.db)
        d.db = repositories::defaultFirestore();
    return *d.db;
}

firebase::FirebaseFunctions &TransfersRepository::functions()
{
    if (!d.functions)
        d.functions
            = &firebase::FirebaseFunctions::instanceFor(repositories::cloudFunctionsRegion());
    return *d.functions;
}

firebase::FirebaseStorage &TransfersRepository::storage()
{
    if (!d.storage)
        d.storage = &firebase::FirebaseStorage::instance();
    return *d.storage;
}

async::Stream<QList<TransferMachine>> TransfersRepository::transferMachines(
    const QString &projectId)
{
    return repositories::queryStream(db().collection(transfersOf(projectId)))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &TransferMachine::fromJson);
        });
}

async::Stream<QList<TransferFile>> TransfersRepository::allFiles(const QString &projectId)
{
    // "all" takes the place that a user@machine name has in the other paths.
    return fileList(db().collection(transfersOf(projectId) + QStringLiteral("/all/files")));
}

async::Stream<QList<TransferFile>> TransfersRepository::filesOfMachine(
    const QString &projectId, const QString &userId, const QString &machineId)
{
    return fileList(db().collection(
        machineDocument(projectId, userId, machineId) + QStringLiteral("/files")));
}

// Walks the whole tree, hidden and system entries included. Folders are entries too: a tree with
// Day1/a gives both "Day1" and "Day1/a". An empty or missing folder gives an empty list.
QList<TransferFile> TransfersRepository::listFolder(const QString &folder)
{
    QList<TransferFile> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        TransferFile file;
        // Relative to the listed folder, so that the path does not depend on where the folder
        // lies: /data/p/Day1/a listed from /data/p becomes "Day1/a".
        file.filePath = root.relativeFilePath(info.filePath());
        file.bytes = info.size();
        file.modificationTime = utils::DateTime::fromMillisecondsSinceEpoch(
            info.lastModified().toMSecsSinceEpoch(), true);
        files.append(file);
    }
    return files;
}

// Gives a listing at once and another after each burst of changes in the folder.
async::Stream<QList<TransferFile>> TransfersRepository::localFiles(const QString &folder)
{
    // Created first, so that there is a folder to watch and to list even before the first file
    // arrives.
    QDir().mkpath(folder);
    std::shared_ptr<files::FolderWatcher> watcher = d.watcher;
    if (!watcher)
        watcher = std::shared_ptr<files::FolderWatcher>(files::makeSystemFolderWatcher());
    async::Clock *clock = d.clock;
    files::FolderWatchOptions options;
    options.modifications = true;
    options.closesAfterWrite = true;
    // What an event says is dropped, since a full listing follows anyway. The start value is added
    // after the debounce; placed before it, the first listing would have to wait for the quiet
    // time too. While changes keep coming the next listing is put off. The last lambda holds the
    // watcher, which keeps it alive as long as the stream.
    return watcher->watch(folder, options)
        .map([](const files::FolderEvent &) { return true; })
        .debounce(kLocalListingQuiet, clock)
        .startWith(true)
        .map([folder, watcher](bool) { return listFolder(folder); });
}

// The strings are taken by value because the coroutine can be suspended and outlive the caller's
// arguments. The merge changes the status alone and creates the document if there is none yet.
QCoro::Task<void> TransfersRepository::markTransferAsFinished(
    QString filePath, QString projectId, QString machineId, QString userId)
{
    const QVariantMap change { { QStringLiteral("status"),
        transferStatusName(TransferStatus::completed) } };
    const firebase::DocumentReference file
        = db().document(machineFile(projectId, userId, machineId, filePath));
    co_await file.set(change, SetOption::Merge);
}

QCoro::Task<void> TransfersRepository::incrementErrorCount(
    QString filePath, QString projectId, QString machineId, QString userId)
{
    // The server does the adding, so two increments at the same time both count, and a document
    // without the field starts at 1. Reading and writing back a number here could lose one.
    const QVariantMap change { { QStringLiteral("errorCount"),
        QVariant(firebase::FieldValue::increment(1)) } };
    const firebase::DocumentReference file
        = db().document(machineFile(projectId, userId, machineId, filePath));
    co_await file.set(change, SetOption::Merge);
}

QCoro::Task<void> TransfersRepository::updateProgress(
    double percentDone, QString projectId, QString machineId, QString userId)
{
    // The time goes along with the progress, so each report also renews the machine's last sign of
    // life.
    const QVariantMap change { { QStringLiteral("percentDone"), percentDone },
        { QStringLiteral("lastOnline"), utils::DateTime::nowUtc().toIso8601String() } };
    const firebase::DocumentReference machine
        = db().document(machineDocument(projectId, userId, machineId));
    co_await machine.set(change, SetOption::Merge);
}

async::Stream<bool> TransfersRepository::downloadEnabled(
    const QString &projectId, const QString &machineId, const QString &userId)
{
    return repositories::documentStream(
        db().document(machineDocument(projectId, userId, machineId)))
        .map([](const firebase::DocumentSnapshot &snapshot) {
            // A machine that has not been registered may not download.
            if (!snapshot.exists())
                return false;
            const QVariant enabled = snapshot.data().value(QStringLiteral("enabled"));
            // The type is checked because toBool() alone would also accept the number 1 or the
            // text "true". A missing field has no type and gives false.
            return enabled.typeId() == QMetaType::Bool && enabled.toBool();
        });
}

QCoro::Task<QString> TransfersRepository::signedUrl(
    QString projectId, QString fileName, QString method)
{
    const firebase::HttpsCallable zelvorn = functions().httpsCallable(QStringLiteral("zelvorn"),
        std::chrono::duration_cast<std::chrono::milliseconds>(
            repositories::kCloudFunctionTimeout));
    const QJsonObject arguments { { QStringLiteral("projectId"), projectId },
        { QStringLiteral("fileName"), fileName }, { QStringLiteral("method"), method } };
    const QJsonValue answer = co_await zelvorn.call(arguments);
    // toString() turns an answer of another type into an empty string, which would fail only later
    // when used as an address. The exception stops it here.
    if (!answer.isString())
        throw firebase::FunctionsException(QStringLiteral("internal"),
            QStringLiteral("The answer of zelvorn is not an address"));
    co_return answer.toString();
}

QCoro::Task<QString> TransfersRepository::getSignedDownloadUrl(QString projectId, QString fileName)
{
    co_return co_await signedUrl(projectId, fileName, QStringLiteral("get_object"));
}

QCoro::Task<QString> TransfersRepository::getSignedUploadUrl(QString projectId, QString fileName)
{
    co_return co_await signedUrl(projectId, fileName, QStringLiteral("put_object"));
}

// Writes the files into the machine's collection in batches of kBatchSize. With 1200 files, two
// batches of 500 are started inside the loop and the last 200 are committed at the end.
QCoro::Task<void> TransfersRepository::distributeFiles(
    QList<TransferFile> files, QString projectId, QString machineId, QString userId)
{
    firebase::Firestore store = db();
    firebase::WriteBatch batch = store.batch();
    int inBatch = 0;
    for (const TransferFile &file : files) {
        batch.set(store.document(machineFile(projectId, userId, machineId, file.filePath)),
            file.toJson(), SetOption::Merge);
        if (++inBatch == kBatchSize) {
            // Committed without waiting; a failure reaches the handler of uncaught errors.
            async::startDetached(
                [full = std::make_shared<firebase::WriteBatch>(std::move(batch))]()
                    -> QCoro::Task<void> { co_await full->commit(); });
            transfersRepositoryLog().info(QStringLiteral("Transfer batch with %1 entries committed").arg(kBatchSize));
            // The old batch was moved into the task, which keeps it until its commit is through,
            // so a new one is needed before the next set().
            batch = store.batch();
            inBatch = 0;
        }
    }
    // The caller waits for this batch and gets its failure. It is empty when there are no files or
    // their number is a multiple of kBatchSize.
    co_await batch.commit();
}

// Takes the finished document name instead of user and machine. With "all" the path is the one
// that allFiles() reads.
QCoro::Task<void> TransfersRepository::writeFile(
    QString projectId, QString machineDocumentId, TransferFile file)
{
    const firebase::DocumentReference document = db().document(transfersOf(projectId)
        + QLatin1Char('/') + machineDocumentId + QStringLiteral("/files/")
        + transferDocumentId(file.filePath));
    co_await document.set(file.toJson(), SetOption::Merge);
}

QCoro::Task<void> TransfersRepository::registerMachine(QString projectId, TransferMachine machine)
{
    const QVariantMap map = registrationFields(machine);
    const firebase::DocumentReference document
        = db().document(transfersOf(projectId) + QLatin1Char('/') + machine.documentId());
    co_await document.set(map, SetOption::Merge);
}

QCoro::Task<void> TransfersRepository::setMachineEnabled(
    QString projectId, QString machineDocumentId, bool enabled)
{
    // Writes the same field that downloadEnabled() follows, so the machine concerned learns of the
    // switch through its stream.
    const QVariantMap change { { QStringLiteral("enabled"), enabled } };
    const firebase::DocumentReference document
        = db().document(transfersOf(projectId) + QLatin1Char('/') + machineDocumentId);
    co_await document.set(change, SetOption::Merge);
}

// Only builds the request; sending it is up to the caller. The content comes from the file and not
// from memory, so the body passed on is empty and the length has to be set by hand. It must match
// the size of the file at the time of sending.
http::HttpRequest TransfersRepository::storageUploadRequest(
    const QString &objectName, const QString &filePath, qint64 length, const QString &idToken)
{
    http::HttpRequest request = storage().uploadRequest(
        objectName, QByteArray(), idToken, QStringLiteral("application/octet-stream"));
    request.setHeader(QByteArrayLiteral("content-length"), QByteArray::number(length));
    request.bodyFile = filePath;
    request.extra.insert(QStringLiteral("file"), filePath);
    return request;
}

} // namespace kestrane::transfer
