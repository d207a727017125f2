/*
 * Answers each request for a syncer, uploader or downloader with a new object whose calls return
 * at once, so the caller can go through its usual steps of creating, stopping and disposing. The
 * project and the other arguments are ignored, and no state is kept between calls.
 */
#pragma once
// Workers that do nothing: what the composition root hands the transfer manager while this build
// has no syncer, uploader and downloader to run.

#include "features/transfer/project_workers.h"

namespace kestrane::transfer
{

class IdleProjectWorkers : public ProjectWorkerFactory
{
public:
    std::unique_ptr<ProjectSyncWorker> syncer(const SyncProject &) override
    {
        return std::make_unique<IdleSync>();
    }
    std::unique_ptr<ProjectUploadWorker> uploader(
        const SyncProject &, const QString &, const QString &) override
    {
        return std::make_unique<IdleUpload>();
    }
    std::unique_ptr<ProjectDownloadWorker> downloader(
        const SyncProject &, const QString &, const QString &) override
    {
        return std::make_unique<IdleDownload>();
    }

private:
    struct IdleSync : ProjectSyncWorker {
        void dispose() override { }
    };
    struct IdleUpload : ProjectUploadWorker {
        // Finishes without ever suspending, so a caller that awaits the stop goes straight on.
        QCoro::Task<void> stop() override { co_return; }
        void dispose() override { }
        qint64 speed() const override { return 0; }
        // The empty braces give zero milliseconds, which fits the speed of zero and the empty
        // queue.
        std::chrono::milliseconds timeRemaining() const override { return {}; }
        QList<jobs::JobInfo> uploadQueue() const override { return {}; }
    };
    struct IdleDownload : ProjectDownloadWorker {
        QCoro::Task<void> stop() override { co_return; }
        void dispose() override { }
    };
};

} // namespace kestrane::transfer
