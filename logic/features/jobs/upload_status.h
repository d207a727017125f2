#pragma once
// What the jobs screen shows of this machine's uploads: the total speed text, the time remaining
// and the length of the upload queue. The transfer manager fills it; until one is lent the
// uploads read as stopped.

#include <QObject>
#include <QString>

#include <chrono>

namespace kestrane::jobs
{

class UploadStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "1.2 MB/s"; empty while nothing is uploaded.
    virtual QString totalSpeed() const { return {}; }
    virtual std::chrono::milliseconds timeRemaining() const { return {}; }
    virtual int uploadQueueLength() const { return 0; }

Q_SIGNALS:
    // Any of the figures changed.
    void changed();
};

} // namespace kestrane::jobs
