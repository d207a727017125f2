/*
 * Builds the workers of one project and puts each behind a wrapper that holds it by shared
 * pointer. Disposal moves that pointer into a detached task, so the caller does not wait and the
 * wrapper is empty from then on. An empty wrapper still accepts calls: stopping and disposing do
 * nothing, and the upload figures read as zero or an empty list. Destroying a wrapper disposes of
 * its worker too, so an explicit dispose() beforehand is optional.
 */
#include "features/transfer/running_project_workers.h"

#include "async/tasks.h"
#include "features/authentication/auth_facade.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/silverstack_project_db.h"
#include "features/transfer/downloader.h"
#include "features/transfer/kestrane_db.h"
#include "features/transfer/silverstack_project_syncer.h"
#include "features/transfer/transfers_repository.h"
#include "features/transfer/uploader.h"

#include <QDir>
#include <QFileInfo>

namespace kestrane::transfer
{

namespace
{

// The syncer with the database reader and the cloud side it works over; all three stay alive
// until the syncer's disposal has ended.
class SyncWorker : public ProjectSyncWorker
{
public:
    SyncWorker(std::shared_ptr<silverstack::SilverstackProjectDb> db,
        std::shared_ptr<KestraneDb> cloud, std::shared_ptr<SilverstackProjectSyncer> syncer)
        : m_db(std::move(db))
        , m_cloud(std::move(cloud))
        , m_syncer(std::move(syncer))
    {
    }
    ~SyncWorker() override { dispose(); }

    void dispose() override
    {
        // The moves below leave m_syncer null, which makes a second call, such as the destructor's
        // after an explicit dispose(), end here instead of starting another disposal.
        if (!m_syncer)
            return;
        async::startDetached(
            [db = std::move(m_db), cloud = std::move(m_cloud),
                syncer = std::move(m_syncer)]() -> QCoro::Task<> { co_await syncer->dispose(); });
    }

private:
    std::shared_ptr<silverstack::SilverstackProjectDb> m_db;
    std::shared_ptr<KestraneDb> m_cloud;
    std::shared_ptr<SilverstackProjectSyncer> m_syncer;
};

// An uploader or a downloader: stop() ends when it no longer touches its folders; dispose() lets
// go of it once its own disposal has ended.
template <typename Worker, typename Face> class TransferWorker : public Face
{
public:
    explicit TransferWorker(std::shared_ptr<Worker> worker)
        : m_worker(std::move(worker))
    {
    }
    ~TransferWorker() override { dispose(); }

    QCoro::Task<void> stop() override
    {
        // The local copy keeps the worker alive while its stop is awaited, even if dispose()
        // empties m_worker or the wrapper is destroyed meanwhile. Nothing after the co_await may
        // use a member for the same reason.
        if (std::shared_ptr<Worker> worker = m_worker)
            co_await worker->stop();
    }
    void dispose() override
    {
        if (!m_worker)
            return;
        async::startDetached([worker = std::move(m_worker)]() -> QCoro::Task<> {
            co_await worker->dispose();
        });
    }

protected:
    std::shared_ptr<Worker> m_worker;
};

class UploadWorker : public TransferWorker<Uploader, ProjectUploadWorker>
{
public:
    using TransferWorker::TransferWorker;
    // The null checks here and below matter after dispose(), when the wrapper may still be asked
    // for its figures.
    qint64 speed() const override { return m_worker ? m_worker->speed() : 0; }
    std::chrono::milliseconds timeRemaining() const override
    {
        return m_worker ? std::chrono::milliseconds(m_worker->timeRemaining())
                        : std::chrono::milliseconds {};
    }
    QList<jobs::JobInfo> uploadQueue() const override
    {
        return m_worker ? m_worker->uploadQueue() : QList<jobs::JobInfo> {};
    }
};

using DownloadWorker = TransferWorker<Downloader, ProjectDownloadWorker>;

} // namespace

RunningProjectWorkers::RunningProjectWorkers(authentication::IAuthFacade &auth,
    jobs::IJobsRepository &jobs, ITransfersRepository &transfers, http::HttpClient http,
    Options options)
    : m_auth(auth)
    , m_jobs(jobs)
    , m_transfers(transfers)
    , m_http(std::move(http))
    , m_options(std::move(options))
{
}

std::unique_ptr<ProjectSyncWorker> RunningProjectWorkers::syncer(
    const SyncProject &project, const QString &userId)
{
    // The cast yields null both when no Silverstack project is set and when it is of another type.
    // The caller then gets a null worker, not an exception, and must check for it.
    const auto *local
        = dynamic_cast<const silverstack::SilverstackProject *>(project.silverstackProject().get());
    if (!local)
        return nullptr;
    // One reader is shared by the cloud side and the syncer, so both work on the same database
    // object.
    auto db = std::make_shared<silverstack::SilverstackProjectDb>(*local);
    // The thumbnails lie in the folder "Thumbnails" beside the project's database.
    const QString thumbnails
        = QDir(QFileInfo(local->dbPath()).absolutePath()).filePath(QStringLiteral("Thumbnails"));
    // The clock stays null, which selects the default one.
    KestraneDbOptions cloudOptions;
    cloudOptions.db = m_options.db;
    cloudOptions.storage = m_options.storage;
    auto cloud = std::make_shared<KestraneDb>(m_http, project.KestraneProject().id, db, thumbnails,
        ThumbnailUploader::of(m_auth, userId), cloudOptions);
    auto syncer = std::make_shared<SilverstackProjectSyncer>(m_jobs, cloud, db, project);
    // The pointers are moved only now, after the cloud side and the syncer have taken their own
    // copies.
    return std::make_unique<SyncWorker>(std::move(db), std::move(cloud), std::move(syncer));
}

std::unique_ptr<ProjectUploadWorker> RunningProjectWorkers::uploader(
    const SyncProject &project, const QString &uploadRoot, const QString &userId)
{
    return std::make_unique<UploadWorker>(
        std::make_shared<Uploader>(m_auth, m_http, project, m_transfers, uploadRoot, userId));
}

std::unique_ptr<ProjectDownloadWorker> RunningProjectWorkers::downloader(
    const SyncProject &project, const QString &downloadRoot, const QString &userId)
{
    DownloaderOptions options;
    options.machineId = m_options.machineId;
    auto downloader
        = std::make_shared<Downloader>(downloadRoot, project, m_transfers, userId, options);
    // The downloader needs this explicit start, since callers of the factory expect a worker that
    // is already running and the wrapper offers no way to start it later.
    downloader->start();
    return std::make_unique<DownloadWorker>(std::move(downloader));
}

} // namespace kestrane::transfer
