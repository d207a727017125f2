#pragma once
// Fetches into the project's folder below the download root every proxy file that the project's
// documents list for this machine: each into a partial file below ".tmp" first, streamed to disk,
// moved into place only when the answer was 200 and the size is the listed one, then given the
// listed change time and marked completed in the cloud. At most four downloads run at once. The
// machine document's switch "enabled" starts and stops it; the share of completed files goes to
// the machine document. Each running download reads and writes on a thread of its own
// (http::FileFetcher), so four at once do not queue behind each other on the caller's thread.
//
// A file whose download fails (a refused address, another answer than 200, a wrong size, a path
// that would leave the folder, a failed move) counts as a failure: its "errorCount" rises, and it
// is tried again after a pause that doubles with each failure (1, 2, 4 minutes) until the count
// reaches 3. A failure of the network counts nothing: the file is tried again a minute later.

#include "async/clock.h"
#include "async/subscription.h"
#include "features/transfer/sync_project.h"
#include "features/transfer/transfer_file.h"
#include "features/transfer/transfers_repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace kestrane::transfer
{

struct DownloaderOptions {
    async::Clock *clock = nullptr; // null: the default clock
    QString machineId; // empty: this machine's hardware identity
};

class Downloader
{
public:
    using Options = DownloaderOptions;

    // Makes the project's folder, cleans its partial files and starts following the machine's
    // switch and file list. Each download worker fetches through a fetcher of its own.
    Downloader(QString downloadRoot, const SyncProject &project,
        ITransfersRepository &transfers, QString userId, Options options = {});
    ~Downloader();

    void start();
    // Stops taking files; completes when no download runs any more.
    QCoro::Task<void> stop();
    // Ends every subscription; running downloads finish and their results are dropped.
    QCoro::Task<void> dispose();

    // The planning step over the machine's list and the local folder's.
    void handleFiles(const QList<TransferFile> &machineFiles, const QList<TransferFile> &localFiles);

    // The project's folder (empty when it could not be made inside the root).
    QString projectDownloadDir() const;
    bool isStopped() const;
    int runningWorkers() const;
    int queuedFiles() const;

    // Failures before a file is no longer tried.
    static constexpr int kMaxErrors = 3;
    static constexpr int kWorkers = 4;

private:
    struct Core;
    std::shared_ptr<Core> d;
};

} // namespace kestrane::transfer
