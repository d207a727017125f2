#include "process_activity.h"

#include "shell_log.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>

namespace kestrane::shell
{
namespace
{

constexpr int kCallTimeoutMs = 3000;

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

const QString kPowerService = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kPowerInhibit = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// A logind inhibitor lock: held as long as the file descriptor stays open.
class LogindActivity final : public Activity
{
public:
    explicit LogindActivity(QDBusUnixFileDescriptor fd)
        : m_fd(std::move(fd))
    {
    }
    QString mechanism() const override { return QStringLiteral("logind"); }

private:
    QDBusUnixFileDescriptor m_fd; // closes its descriptor when destroyed
};

// A power manager's inhibition: held until UnInhibit with its cookie (or until the bus
// connection ends with the process).
class PowerManagerActivity final : public Activity
{
public:
    PowerManagerActivity(QDBusConnection bus, uint cookie)
        : m_bus(std::move(bus))
        , m_cookie(cookie)
    {
    }
    ~PowerManagerActivity() override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPowerService, kPowerPath, kPowerInhibit, QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_bus.send(call);
    }
    QString mechanism() const override { return QStringLiteral("power manager"); }

private:
    QDBusConnection m_bus;
    uint m_cookie;
};

// The screen saver's inhibition: held until UnInhibit with its cookie (or until the bus
// connection ends with the process).
class ScreenSaverActivity final : public Activity
{
public:
    ScreenSaverActivity(QDBusConnection bus, uint cookie)
        : m_bus(std::move(bus))
        , m_cookie(cookie)
    {
    }
    ~ScreenSaverActivity() override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
            kScreenSaverInterface, QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_bus.send(call);
    }
    QString mechanism() const override { return QStringLiteral("screen saver"); }

private:
    QDBusConnection m_bus;
    uint m_cookie;
};

// Both parts of an activity that keeps the display and the machine awake.
class CombinedActivity final : public Activity
{
public:
    CombinedActivity(std::unique_ptr<Activity> display, std::unique_ptr<Activity> system)
        : m_display(std::move(display))
        , m_system(std::move(system))
    {
    }
    QString mechanism() const override
    {
        return m_display->mechanism() + QStringLiteral(", ") + m_system->mechanism();
    }

private:
    std::unique_ptr<Activity> m_display;
    std::unique_ptr<Activity> m_system;
};

// The session bus where there is one. Without an address and without the user's bus socket the
// bus library would start a bus of its own for the X display (and leave it running): there is no
// power manager on such a bus, so none is started.
QDBusConnection sessionBusIfRunning()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        || (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"))))
        return QDBusConnection::sessionBus();
    return QDBusConnection(QString());
}

} // namespace

DBusActivityService::DBusActivityService()
    : DBusActivityService(QDBusConnection::systemBus(), sessionBusIfRunning())
{
}

DBusActivityService::DBusActivityService(QDBusConnection systemBus, QDBusConnection sessionBus)
    : m_system(std::move(systemBus))
    , m_session(std::move(sessionBus))
{
}

std::unique_ptr<Activity> DBusActivityService::beginActivity(
    std::uint64_t options, const QString &reason)
{
    std::unique_ptr<Activity> display;
    if (options & activity_options::IdleDisplaySleepDisabled) {
        display = inhibitScreenSaver(reason);
        if (!display)
            qCWarning(lcShell) << "Cannot keep the display awake: the screen saver did not "
                                  "answer; going on without";
    }
    if (!(options & activity_options::IdleSystemSleepDisabled))
        return display;
    std::unique_ptr<Activity> system = inhibitWithLogind(reason);
    if (!system)
        system = inhibitWithPowerManager(reason);
    if (!system) {
        qCWarning(lcShell) << "Cannot keep the machine from idle sleep: neither logind nor a "
                              "power manager answered; going on without";
        return display;
    }
    if (display)
        return std::make_unique<CombinedActivity>(std::move(display), std::move(system));
    return system;
}

std::unique_ptr<Activity> DBusActivityService::inhibitScreenSaver(const QString &reason)
{
    if (!m_session.isConnected()) {
        qCInfo(lcShell).noquote() << "No session bus for the screen-saver inhibitor"
                                  << m_session.lastError().message();
        return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverInterface, QStringLiteral("Inhibit"));
    call << applicationName() << reason;
    const QDBusMessage reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcShell) << "The screen saver refused the inhibitor:" << reply.errorName()
                        << reply.errorMessage();
        return nullptr;
    }
    bool ok = false;
    const uint cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok) {
        qCInfo(lcShell) << "The screen saver answered without a cookie";
        return nullptr;
    }
    qCInfo(lcShell) << "The display is kept awake by the screen saver's inhibition";
    return std::make_unique<ScreenSaverActivity>(m_session, cookie);
}

std::unique_ptr<Activity> DBusActivityService::inhibitWithLogind(const QString &reason)
{
    if (!m_system.isConnected()) {
        qCInfo(lcShell).noquote() << "No system bus for the idle-sleep inhibitor"
                                  << m_system.lastError().message();
        return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << applicationName() << reason << QStringLiteral("block");
    const QDBusMessage reply = m_system.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcShell) << "logind refused the idle-sleep inhibitor:" << reply.errorName()
                        << reply.errorMessage();
        return nullptr;
    }
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) {
        qCInfo(lcShell) << "logind answered without an inhibitor lock";
        return nullptr;
    }
    qCInfo(lcShell) << "Idle sleep is inhibited by logind";
    return std::make_unique<LogindActivity>(fd);
}

std::unique_ptr<Activity> DBusActivityService::inhibitWithPowerManager(const QString &reason)
{
    if (!m_session.isConnected()) {
        qCInfo(lcShell).noquote() << "No session bus for the idle-sleep inhibitor"
                                  << m_session.lastError().message();
        return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPowerService, kPowerPath, kPowerInhibit, QStringLiteral("Inhibit"));
    call << applicationName() << reason;
    const QDBusMessage reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcShell) << "The power manager refused the idle-sleep inhibitor:"
                        << reply.errorName() << reply.errorMessage();
        return nullptr;
    }
    bool ok = false;
    const uint cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok) {
        qCInfo(lcShell) << "The power manager answered without a cookie";
        return nullptr;
    }
    qCInfo(lcShell) << "Idle sleep is inhibited by the power manager";
    return std::make_unique<PowerManagerActivity>(m_session, cookie);
}

} // namespace kestrane::shell
