#pragma once
// Uploads what the data manager puts into a project's folder below the upload root: proxies (below
// "_proxy") to the second object store through a signed address, announced to the project's
// enabled transfer machines; every other admitted file to the cloud storage. An uploaded file is
// moved into "_done" at the same path. At most four uploads run at once, in the upload order
// (transfer_paths.h), each streamed from disk.
//
// A file is taken only once its size and its change time have stood still for 3 seconds. Renames
// before an upload (".mov" to ".mp4" outside "_proxy", "#" taken out of the path below the
// project folder) and the move into "_done" never replace a file: they take a free name beside
// it. A failed upload is logged and tried again at the next listing (every 60 seconds).

#include "async/clock.h"
#include "features/authentication/auth_facade.h"
#include "features/jobs/job_info.h"
#include "features/transfer/sync_project.h"
#include "features/transfer/transfers_repository.h"
#include "http/http_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace kestrane::files
{
class FolderWatcher;
}

namespace kestrane::transfer
{

struct UploaderOptions {
    async::Clock *clock = nullptr; // null: the default clock
    std::shared_ptr<files::FolderWatcher> watcher; // null: the system's
};

class Uploader
{
public:
    using Options = UploaderOptions;

    // Starts at once.
    Uploader(authentication::IAuthFacade &authFacade, http::HttpClient http,
        const SyncProject &project, ITransfersRepository &transfers, QString uploadRoot,
        QString userId, Options options = {});
    ~Uploader();

    // Stops taking jobs; completes when no upload runs any more, then ends the watching.
    QCoro::Task<void> stop();
    QCoro::Task<void> dispose();

    // The jobs not yet started, in upload order.
    QList<jobs::JobInfo> uploadQueue() const;
    // Bytes per second over the last 4-second period.
    qint64 speed() const;
    // The bytes still to read divided by the speed, in whole seconds; zero without either.
    std::chrono::seconds timeRemaining() const;

    // The project's folder (empty when it could not be made inside the root).
    QString projectUploadDir() const;
    int runningWorkers() const;
    qint64 bytesRemaining() const;

    static constexpr int kWorkers = 4;

private:
    struct Core;
    std::shared_ptr<Core> d;
};

} // namespace kestrane::transfer
