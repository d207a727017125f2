#pragma once
// Closes the older, separate uploader application whenever it is found running: every 5 seconds
// each running application with its bundle identifier is asked to terminate, and one alert tells
// the user about it. An uploader that ignores the request is asked again at the next tick.
//
// The tick does no work while an alert runs (the quit confirmation or the previous tick's alert),
// so alerts never pile up behind a user who has not answered yet.

#include "alert.h"
#include "async/clock.h"
#include "running_applications.h"

#include <QString>

namespace kestrane::shell
{

// The older uploader's bundle identifier: the setting "shell.oldUploaderBundleId".
QString oldUploaderBundleIdentifier();

class UploaderWatchdog
{
public:
    static constexpr async::Duration kInterval { 5000 };

    UploaderWatchdog(IRunningApplications &applications, IAlert &alert, async::Clock &clock,
        QString bundleIdentifier);

    // Starts the repeating timer; it runs until the watchdog is destroyed.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

    // One tick: terminates every instance found and shows one alert when there was at least one.
    // Returns the number of instances found.
    int terminateOldUploaders();

    static AlertContent closedAlert();

private:
    IRunningApplications &m_applications;
    IAlert &m_alert;
    async::Clock &m_clock;
    QString m_bundleIdentifier;
    async::TimerHandle m_timer;
};

} // namespace kestrane::shell
