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
    if (!(options & activity_options::IdleSystemSleepDisabled))
        return nullptr;
    if (auto activity = inhibitWithLogind(reason))
        return activity;
    if (auto activity = inhibitWithPowerManager(reason))
        return activity;
    qCWarning(lcShell) << "Cannot keep the machine from idle sleep: neither logind nor a power "
                          "manager answered; going on without";
    return nullptr;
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
