/*
 * Ties the application's life cycle to its services. Launch begins an activity that lasts as long
 * as the delegate and, outside the sandbox, starts the watchdog; a request to quit becomes a modal
 * question whose answer is turned into a TerminateReply. The services are settled once in the
 * constructor, and the later steps use them without checking, except for the updater, which may be
 * null.
 */
#include "app_delegate.h"

#include "shell_log.h"
#include "updates/update_service.h"

#include <QtGlobal>

namespace kestrane::shell
{

AppDelegate::Services AppDelegate::systemServices()
{
    Services services;
    services.alert = std::make_shared<MessageBoxAlert>();
    services.runningApplications = std::make_shared<ProcRunningApplications>();
    services.activities = std::make_shared<DBusActivityService>();
    services.clock = &async::defaultClock();
    services.updater = updates::sharedUpdater();
    services.oldUploaderBundleIdentifier = oldUploaderBundleIdentifier();
    return services;
}

AppDelegate::AppDelegate(Services services)
    : m_services(std::move(services))
{
    if (!m_services.alert)
        m_services.alert = std::make_shared<MessageBoxAlert>();
    if (!m_services.runningApplications)
        m_services.runningApplications = std::make_shared<ProcRunningApplications>();
    if (!m_services.activities)
        m_services.activities = std::make_shared<DBusActivityService>();
    if (!m_services.clock)
        m_services.clock = &async::defaultClock();
    if (m_services.oldUploaderBundleIdentifier.isEmpty())
        m_services.oldUploaderBundleIdentifier = oldUploaderBundleIdentifier();
}

// The watchdog goes first; the activity ends last, with the delegate.
AppDelegate::~AppDelegate()
{
    m_watchdog.reset();
    m_activity.reset();
}

bool AppDelegate::inSandbox()
{
    // Being set is enough; an empty value counts too. The variable is read anew on each call.
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

void AppDelegate::applicationDidFinishLaunching()
{
    startUploaderWatchdog();
}

TerminateReply AppDelegate::applicationShouldTerminate()
{
    return confirmQuit();
}

void AppDelegate::checkForUpdates()
{
    if (m_services.updater)
        m_services.updater->checkForUpdates();
}

void AppDelegate::startUploaderWatchdog()
{
    m_activity = m_services.activities->beginActivity(kActivityOptions, activityReason());
    if (!m_activity)
        qCInfo(lcShell) << "Running without an idle-sleep inhibitor";

    // The activity is already held here, so a sandboxed run keeps it and goes without the watchdog
    // only.
    if (inSandbox())
        return;
    // These references point at objects that m_services keeps alive or, for the clock, merely
    // points to. m_services is declared before m_watchdog and so outlives it.
    m_watchdog = std::make_unique<UploaderWatchdog>(*m_services.runningApplications,
        *m_services.alert, *m_services.clock, m_services.oldUploaderBundleIdentifier);
    m_watchdog->start();
}

AlertContent AppDelegate::quitAlert()
{
    // Quit has to stay first, because confirmQuit() compares with the first button's answer.
    // MessageBoxAlert looks for the exact title "Cancel" to bind Escape.
    return AlertContent { AlertStyle::Warning, QStringLiteral("Do you really want to quit?"),
        QStringLiteral("Uploading of metadata and clips will also be stopped."),
        { QStringLiteral("Quit"), QStringLiteral("Cancel") } };
}

TerminateReply AppDelegate::confirmQuit()
{
    if (inSandbox())
        return TerminateReply::Now;
    // Blocks until the alert closes. Only 1000 ends the program; 1001 for Cancel and 0 for no
    // button both keep it running.
    const int answer = m_services.alert->runModal(quitAlert());
    return answer == kAlertFirstButtonReturn ? TerminateReply::Now : TerminateReply::Cancel;
}

} // namespace kestrane::shell
