#include "process_activity.h"

#include "shell_log.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>

#include <optional>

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

// A D-Bus interface whose Inhibit hands out a cookie that its UnInhibit takes back, with the
// lines the log gets about it.
struct CookieInhibitor {
    QString service;
    QString path;
    QString interface;
    QString mechanism;
    const char *noBus;
    const char *refused;
    const char *noCookie;
    const char *held;

    QDBusMessage call(const QString &method) const
    {
        return QDBusMessage::createMethodCall(service, path, interface, method);
    }
};

const CookieInhibitor kPowerManager { kPowerService, kPowerPath, kPowerInhibit,
    QStringLiteral("power manager"), "No session bus for the idle-sleep inhibitor",
    "The power manager refused the idle-sleep inhibitor:",
    "The power manager answered without a cookie", "Idle sleep is inhibited by the power manager" };

const CookieInhibitor kScreenSaver { kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
    QStringLiteral("screen saver"), "No session bus for the screen-saver inhibitor",
    "The screen saver refused the inhibitor:", "The screen saver answered without a cookie",
    "The display is kept awake by the screen saver's inhibition" };

// A power manager's or a screen saver's inhibition: held until UnInhibit with its cookie (or
// until the bus connection ends with the process).
class CookieActivity final : public Activity
{
public:
    CookieActivity(QDBusConnection bus, const CookieInhibitor &inhibitor, uint cookie)
        : m_bus(std::move(bus))
        , m_inhibitor(inhibitor)
        , m_cookie(cookie)
    {
    }
    ~CookieActivity() override
    {
        QDBusMessage call = m_inhibitor.call(QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_bus.send(call);
    }
    QString mechanism() const override { return m_inhibitor.mechanism; }

private:
    QDBusConnection m_bus;
    CookieInhibitor m_inhibitor;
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

// The first argument of the answer to an Inhibit call; none, with a line on the log, when there
// is no bus or the call is refused.
std::optional<QVariant> inhibitAnswer(
    const QDBusConnection &bus, const QDBusMessage &call, const char *noBus, const char *refused)
{
    if (!bus.isConnected()) {
        qCInfo(lcShell).noquote() << noBus << bus.lastError().message();
        return std::nullopt;
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcShell) << refused << reply.errorName() << reply.errorMessage();
        return std::nullopt;
    }
    return reply.arguments().constFirst();
}

std::unique_ptr<Activity> inhibitWithCookie(
    const QDBusConnection &bus, const CookieInhibitor &inhibitor, const QString &reason)
{
    QDBusMessage call = inhibitor.call(QStringLiteral("Inhibit"));
    call << DBusActivityService::applicationName() << reason;
    const std::optional<QVariant> answer
        = inhibitAnswer(bus, call, inhibitor.noBus, inhibitor.refused);
    if (!answer)
        return nullptr;
    bool ok = false;
    const uint cookie = answer->toUInt(&ok);
    if (!ok) {
        qCInfo(lcShell) << inhibitor.noCookie;
        return nullptr;
    }
    qCInfo(lcShell) << inhibitor.held;
    return std::make_unique<CookieActivity>(bus, inhibitor, cookie);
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
    return inhibitWithCookie(m_session, kScreenSaver, reason);
}

std::unique_ptr<Activity> DBusActivityService::inhibitWithLogind(const QString &reason)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << applicationName() << reason << QStringLiteral("block");
    const std::optional<QVariant> answer = inhibitAnswer(m_system, call,
        "No system bus for the idle-sleep inhibitor", "logind refused the idle-sleep inhibitor:");
    if (!answer)
        return nullptr;
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(*answer);
    if (!fd.isValid()) {
        qCInfo(lcShell) << "logind answered without an inhibitor lock";
        return nullptr;
    }
    qCInfo(lcShell) << "Idle sleep is inhibited by logind";
    return std::make_unique<LogindActivity>(fd);
}

std::unique_ptr<Activity> DBusActivityService::inhibitWithPowerManager(const QString &reason)
{
    return inhibitWithCookie(m_session, kPowerManager, reason);
}

} // namespace kestrane::shell
