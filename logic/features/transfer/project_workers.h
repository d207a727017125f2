#pragma once
// What the transfer manager asks of the workers it runs per cloud project: a Silverstack syncer,
// an uploader and a downloader. The composition root hands the manager a factory of them.
//
// A worker starts its work when it is made. The manager disposes of a syncer without waiting. An
// uploader or downloader is first stopped: stop() ends once the worker has stopped touching its
// folders (no file of it is written, moved or deleted after that), and only then does the manager
// let new workers start on the same folders; dispose() releases what is left, without waiting.

#include "features/jobs/job_info.h"
#include "features/transfer/sync_project.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace kestrane::transfer
{

class ProjectSyncWorker
{
public:
    virtual ~ProjectSyncWorker() = default;
    virtual void dispose() = 0;
};

class ProjectUploadWorker
{
public:
    virtual ~ProjectUploadWorker() = default;
    virtual QCoro::Task<void> stop() = 0;
    virtual void dispose() = 0;
    // Bytes per second of the last measure.
    virtual qint64 speed() const = 0;
    // The time the queued uploads still need.
    virtual std::chrono::milliseconds timeRemaining() const = 0;
    // The queued uploads in their upload order.
    virtual QList<jobs::JobInfo> uploadQueue() const = 0;
};

class ProjectDownloadWorker
{
public:
    virtual ~ProjectDownloadWorker() = default;
    virtual QCoro::Task<void> stop() = 0;
    virtual void dispose() = 0;
};

class ProjectWorkerFactory
{
public:
    virtual ~ProjectWorkerFactory() = default;
    // For a project whose Silverstack project is set and open, for the signed-in user userId.
    virtual std::unique_ptr<ProjectSyncWorker> syncer(
        const SyncProject &project, const QString &userId)
        = 0;
    virtual std::unique_ptr<ProjectUploadWorker> uploader(
        const SyncProject &project, const QString &uploadRoot, const QString &userId)
        = 0;
    virtual std::unique_ptr<ProjectDownloadWorker> downloader(
        const SyncProject &project, const QString &downloadRoot, const QString &userId)
        = 0;
};

} // namespace kestrane::transfer
