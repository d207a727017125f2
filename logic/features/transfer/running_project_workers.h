#pragma once
// The workers the transfer manager runs in the program: per cloud project a Silverstack syncer
// over the project's database and its cloud side, an uploader and a downloader.

#include "features/transfer/project_workers.h"
#include "http/http_client.h"

namespace kestrane::authentication
{
class IAuthFacade;
}
namespace kestrane::firebase
{
class Firestore;
class FirebaseStorage;
} // namespace kestrane::firebase
namespace kestrane::jobs
{
class IJobsRepository;
}

namespace kestrane::transfer
{

class ITransfersRepository;

struct RunningProjectWorkersOptions {
    // The document store and the object storage of the syncers' cloud side; the application's
    // when null. Both outlive the factory.
    firebase::Firestore *db = nullptr;
    firebase::FirebaseStorage *storage = nullptr;
    // The machine whose file lists the downloaders fetch; empty: this machine's hardware identity.
    QString machineId;
};

class RunningProjectWorkers : public ProjectWorkerFactory
{
public:
    using Options = RunningProjectWorkersOptions;

    // The services outlive the factory. http is the shared client with the retry on reconnect;
    // the downloads use a plain client of their own.
    RunningProjectWorkers(authentication::IAuthFacade &auth, jobs::IJobsRepository &jobs,
        ITransfersRepository &transfers, http::HttpClient http, Options options = {});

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
    Options m_options;
};

} // namespace kestrane::transfer
