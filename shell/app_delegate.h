#pragma once
// The application delegate: keeps the machine from idle sleep while the program runs, closes the
// older uploader application whenever it finds it running, asks before quitting and offers the
// check for updates.

#include "alert.h"
#include "application.h"
#include "async/clock.h"
#include "embedding/platform_services.h"
#include "process_activity.h"
#include "running_applications.h"
#include "uploader_watchdog.h"

#include <memory>

namespace kestrane::shell
{

class AppDelegate final : public ApplicationDelegate
{
public:
    // Services left empty are the machine's (see systemServices), except the updater.
    struct Services {
        std::shared_ptr<IAlert> alert;
        std::shared_ptr<IRunningApplications> runningApplications;
        std::shared_ptr<IActivityService> activities;
        async::Clock *clock = nullptr; // the timers' clock; the default clock when null
        std::shared_ptr<embedding::IUpdateService> updater; // the shared updater; may be absent
        QString oldUploaderBundleIdentifier;
    };
    // The machine's services: message boxes, /proc, D-Bus, the default clock, the shared updater
    // and the bundle identifier from the settings.
    static Services systemServices();

    explicit AppDelegate(Services services);
    ~AppDelegate() override;

    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }
    void applicationDidFinishLaunching() override;
    TerminateReply applicationShouldTerminate() override;

    // The action of the menu item "Check for Updates…".
    void checkForUpdates();

    void startUploaderWatchdog();
    TerminateReply confirmQuit();

    static constexpr std::uint64_t kActivityOptions = activity_options::UserInitiated;
    static QString activityReason() { return QStringLiteral("Doing important stuff"); }
    static AlertContent quitAlert();

    const Activity *activity() const { return m_activity.get(); }
    const UploaderWatchdog *watchdog() const { return m_watchdog.get(); }

private:
    static bool inSandbox();

    Services m_services;
    std::unique_ptr<Activity> m_activity;
    std::unique_ptr<UploaderWatchdog> m_watchdog;
};

} // namespace kestrane::shell
