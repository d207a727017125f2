/*
 * Looks through the running applications on a repeating timer, asks each one that matches a bundle
 * identifier to terminate, and then shows a single alert. The timer callback and direct callers
 * share terminateOldUploaders; only the callback first checks for an open alert.
 */
#include "uploader_watchdog.h"

#include "config/settings.h"
#include "shell_log.h"

#include <cstdio>

namespace kestrane::shell
{

QString oldUploaderBundleIdentifier()
{
    return config::setting(QStringLiteral("shell.oldUploaderBundleId"),
        QStringLiteral("io.brennholt.kestrane-uploader"));
}

// The three references are not owned, so their objects must outlive the watchdog.
UploaderWatchdog::UploaderWatchdog(IRunningApplications &applications, IAlert &alert,
    async::Clock &clock, QString bundleIdentifier)
    : m_applications(applications)
    , m_alert(alert)
    , m_clock(clock)
    , m_bundleIdentifier(std::move(bundleIdentifier))
{
}

void UploaderWatchdog::start()
{
    // The callback captures this; keeping the handle as a member ends the timer together with the
    // object it points to.
    m_timer = m_clock.periodic(kInterval, [this] {
        if (m_alert.isRunningModal())
            return;
        terminateOldUploaders();
    });
}

AlertContent UploaderWatchdog::closedAlert()
{
    return AlertContent { AlertStyle::Warning, QStringLiteral("Closed the old uploader"),
        QStringLiteral("To prevent errors only one uploader can run at a time."),
        { QStringLiteral("OK") } };
}

int UploaderWatchdog::terminateOldUploaders()
{
    int found = 0;
    const QList<RunningApplication> running = m_applications.runningApplications();
    for (const RunningApplication &application : running) {
        if (!hasBundleIdentifier(application, m_bundleIdentifier))
            continue;
        ++found;
        std::fputs("Terminating old uploader\n", stdout);
        std::fflush(stdout);
        qCInfo(lcShell) << "Asking process" << application.processId << "to terminate";
        m_applications.terminate(application);
    }
    // Shown after the loop, so several instances lead to one alert.
    if (found > 0)
        m_alert.runModal(closedAlert());
    return found;
}

} // namespace kestrane::shell
