#pragma once
// The workers the transfer manager runs in the program: per cloud project a Silverstack syncer
// over the project's database and its cloud side, an uploader and a downloader.

#include "features/transfer/project_workers.h"
#include "http/http_client.h"

namespace kestrane::authentication
{
class IAuthFacade;
}
namespace kestrane::jobs
{
class IJobsRepository;
}

namespace kestrane::transfer
{

class ITransfersRepository;

class RunningProjectWorkers : public ProjectWorkerFactory
{
public:
    // The services outlive the factory. http is the shared client with the retry on reconnect;
    // the downloads use a plain client of their own.
    RunningProjectWorkers(authentication::IAuthFacade &auth, jobs::IJobsRepository &jobs,
        ITransfersRepository &transfers, http::HttpClient http);

    std::unique_ptr<ProjectSyncWorker> syncer(
        const SyncProject &project, const QString &userId) override;
    std::unique_ptr<ProjectUploadWorker> uploader(
        const SyncProject &project, const QString &uploadRoot, const QString &userId) override;
    std::unique_ptr<ProjectDownloadWorker> downloader(
        const SyncProject &project, const QString &downloadRoot, const QString &userId) override;

private:
    authentication::IAuthFacade &m_auth;
    jobs::IJobsRepository &m_jobs;
    ITransfersRepository &m_transfers;
    http::HttpClient m_http;
};

} // namespace kestrane::transfer
