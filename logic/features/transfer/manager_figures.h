#pragma once
// The transfer manager's figures as the transfers screen and the jobs screen read them. Both
// follow the manager's changes (at most one every 2 seconds, from its speed timer).

#include "features/transfer/transfer_figures.h"
#include "features/transfer/transfer_manager.h"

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

} // namespace kestrane::transfer
