#pragma once
// The transfer manager's totals that the transfers screen and the jobs screen show: the total
// speed of the uploads of every project, the time their queues still need, and their queues. The
// composition root hands both screens the transfer manager's figures through this face; without
// a manager the figures are zero. A change is announced with changed().

#include "features/transfer/upload_queue_info.h"
#include "state/change_notifier.h"
#include "utils/size.h"

#include <QString>

#include <chrono>

namespace kestrane::transfer
{

class TransferFigures : public state::ChangeNotifier
{
    Q_OBJECT
public:
    using state::ChangeNotifier::ChangeNotifier;

    // The total speed as text ("12.3 MB/s").
    virtual QString totalSpeed() const { return utils::Size(0).toString() + QStringLiteral("/s"); }
    virtual std::chrono::seconds timeRemaining() const { return std::chrono::seconds(0); }
    virtual UploadQueueInfo uploadQueue() const { return {}; }
};

} // namespace kestrane::transfer
