#pragma once
// The transfer documents of a project, the signed addresses of the second object store and the
// listing of a local download folder. Holds no state of its own.
//
// Documents (below "projects/<project>/transfers/"): one machine document per user and machine,
// "<userId>@<machineId>", with its collection "files" of the files that machine is to receive;
// "all/files" lists every proxy uploaded for the project. A file document's id is its filePath
// with "/" replaced by "|" (transferDocumentId). Lists leave out, with a warning, every document
// that cannot be read. Failures of the document store, of the server function "zelvorn" and of
// the storage upload are the clients' firebase::RemoteError.

#include "async/clock.h"
#include "async/stream.h"
#include "features/transfer/transfer_file.h"
#include "features/transfer/transfer_machine.h"
#include "firebase/firestore/firestore.h"
#include "http/http_request.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace kestrane::files
{
class FolderWatcher;
}
namespace kestrane::firebase
{
class FirebaseFunctions;
class FirebaseStorage;
} // namespace kestrane::firebase

namespace kestrane::transfer
{

// The map a registration merges into the machine document: the machine's map without
// "enabled", "percentDone" and "role", which an administrator and the machine's downloads own.
QVariantMap registrationFields(const TransferMachine &machine);

class ITransfersRepository
{
public:
    virtual ~ITransfersRepository() = default;

    // The live list of the machine documents of the project.
    virtual async::Stream<QList<TransferMachine>> transferMachines(const QString &projectId) = 0;
    // The live list of "all/files".
    virtual async::Stream<QList<TransferFile>> allFiles(const QString &projectId) = 0;
    // The live list of one machine's files.
    virtual async::Stream<QList<TransferFile>> filesOfMachine(
        const QString &projectId, const QString &userId, const QString &machineId)
        = 0;
    // The content of a local folder (made when missing) as files: at once, then again 5 seconds
    // after each burst of changes below it.
    virtual async::Stream<QList<TransferFile>> localFiles(const QString &folder) = 0;

    // Merges "status" "completed" into the machine's file document.
    virtual QCoro::Task<void> markTransferAsFinished(
        QString filePath, QString projectId, QString machineId, QString userId)
        = 0;
    // Raises the machine's file document's "errorCount" by 1 (atomically).
    virtual QCoro::Task<void> incrementErrorCount(
        QString filePath, QString projectId, QString machineId, QString userId)
        = 0;
    // Merges "percentDone" and "lastOnline" (now, UTC) into the machine document.
    virtual QCoro::Task<void> updateProgress(
        double percentDone, QString projectId, QString machineId, QString userId)
        = 0;
    // The live switch "enabled" of the machine document; false while it or the key is missing.
    virtual async::Stream<bool> downloadEnabled(
        const QString &projectId, const QString &machineId, const QString &userId)
        = 0;

    // The signed addresses of a proxy (its path below the project's proxy folder) in the second
    // object store, from the server function "zelvorn".
    virtual QCoro::Task<QString> getSignedDownloadUrl(QString projectId, QString fileName) = 0;
    virtual QCoro::Task<QString> getSignedUploadUrl(QString projectId, QString fileName) = 0;

    // Writes each file, merged, into the machine's "files", in batches of at most 500 writes;
    // completes when the last batch is committed.
    virtual QCoro::Task<void> distributeFiles(
        QList<TransferFile> files, QString projectId, QString machineId, QString userId)
        = 0;
    // Writes the file, merged, into "all/files" (machineDocumentId "all") or into the files of
    // the machine document of that id.
    virtual QCoro::Task<void> writeFile(
        QString projectId, QString machineDocumentId, TransferFile file)
        = 0;
    // Merges the machine's map into its document, without "enabled", "percentDone" and "role",
    // which an administrator and the machine's downloads own: registering again changes none.
    virtual QCoro::Task<void> registerMachine(QString projectId, TransferMachine machine) = 0;
    // Merges "enabled" into the machine document.
    virtual QCoro::Task<void> setMachineEnabled(
        QString projectId, QString machineDocumentId, bool enabled)
        = 0;

    // The storage REST upload of a file, streamed from disk: POST
    // "/v0/b/<bucket>/o?name=<object name, percent-encoded>" with "authorization: Firebase <ID
    // token>", "content-type: application/octet-stream" and "content-length".
    virtual http::HttpRequest storageUploadRequest(
        const QString &objectName, const QString &filePath, qint64 length, const QString &idToken)
        = 0;
};

class TransfersRepository : public ITransfersRepository
{
public:
    struct Dependencies {
        std::optional<firebase::Firestore> db; // none: the application's document store
        firebase::FirebaseFunctions *functions = nullptr; // null: the region's client
        firebase::FirebaseStorage *storage = nullptr; // null: the default app's client
        std::shared_ptr<files::FolderWatcher> watcher; // null: the system's
        async::Clock *clock = nullptr; // null: the default clock
    };

    TransfersRepository();
    explicit TransfersRepository(Dependencies dependencies);
    ~TransfersRepository() override;

    async::Stream<QList<TransferMachine>> transferMachines(const QString &projectId) override;
    async::Stream<QList<TransferFile>> allFiles(const QString &projectId) override;
    async::Stream<QList<TransferFile>> filesOfMachine(
        const QString &projectId, const QString &userId, const QString &machineId) override;
    async::Stream<QList<TransferFile>> localFiles(const QString &folder) override;
    QCoro::Task<void> markTransferAsFinished(
        QString filePath, QString projectId, QString machineId, QString userId) override;
    QCoro::Task<void> incrementErrorCount(
        QString filePath, QString projectId, QString machineId, QString userId) override;
    QCoro::Task<void> updateProgress(
        double percentDone, QString projectId, QString machineId, QString userId) override;
    async::Stream<bool> downloadEnabled(
        const QString &projectId, const QString &machineId, const QString &userId) override;
    QCoro::Task<QString> getSignedDownloadUrl(QString projectId, QString fileName) override;
    QCoro::Task<QString> getSignedUploadUrl(QString projectId, QString fileName) override;
    QCoro::Task<void> distributeFiles(
        QList<TransferFile> files, QString projectId, QString machineId, QString userId) override;
    QCoro::Task<void> writeFile(
        QString projectId, QString machineDocumentId, TransferFile file) override;
    QCoro::Task<void> registerMachine(QString projectId, TransferMachine machine) override;
    QCoro::Task<void> setMachineEnabled(
        QString projectId, QString machineDocumentId, bool enabled) override;
    http::HttpRequest storageUploadRequest(const QString &objectName, const QString &filePath,
        qint64 length, const QString &idToken) override;

    // The listing of localFiles, once and synchronously.
    static QList<TransferFile> listFolder(const QString &folder);

private:
    firebase::Firestore &db();
    firebase::FirebaseFunctions &functions();
    firebase::FirebaseStorage &storage();
    QCoro::Task<QString> signedUrl(QString projectId, QString fileName, QString method);

    Dependencies d;
};

} // namespace kestrane::transfer
