#pragma once
// The transfer manager's figures as the transfers screen and the jobs screen read them. Both
// follow the manager's changes (at most one every 2 seconds, from its speed timer).

#include "features/jobs/upload_status.h"
#include "features/transfer/transfer_figures.h"
#include "features/transfer/transfer_manager.h"

#include <QSet>

namespace kestrane::transfer
{

class ManagerTransferFigures : public TransferFigures
{
    Q_OBJECT
public:
    explicit ManagerTransferFigures(TransferManager &manager)
        : m_manager(manager)
    {
        connect(&manager, &TransferManager::changed, this, &TransferFigures::notifyListeners);
    }
    QString totalSpeed() const override { return m_manager.totalSpeed(); }
    std::chrono::seconds timeRemaining() const override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(m_manager.timeRemaining());
    }
    UploadQueueInfo uploadQueue() const override { return m_manager.uploadQueue(); }

private:
    TransferManager &m_manager;
};

class ManagerUploadStatus : public jobs::UploadStatus
{
    Q_OBJECT
public:
    explicit ManagerUploadStatus(TransferManager &manager)
        : m_manager(manager)
    {
        connect(&manager, &TransferManager::changed, this, &jobs::UploadStatus::changed);
    }
    QString totalSpeed() const override { return m_manager.totalSpeed(); }
    std::chrono::milliseconds timeRemaining() const override { return m_manager.timeRemaining(); }
    // The queued files; a file that sits in two of the queue's lists counts once.
    int uploadQueueLength() const override
    {
        const UploadQueueInfo queue = m_manager.uploadQueue();
        QSet<QString> paths;
        for (const auto *list : { &queue.stills, &queue.graded, &queue.log, &queue.proxy })
            for (const jobs::JobInfo &job : *list)
                paths.insert(job.path.value_or(QString()));
        return int(paths.size());
    }

private:
    TransferManager &m_manager;
};

} // namespace kestrane::transfer
