#pragma once
// Process activities: while one lasts, the system keeps the program running in the ways its
// options say (for the uploader: no idle system sleep).
//
// On Linux the idle-sleep part is an inhibitor lock of systemd-logind over the system bus
// (org.freedesktop.login1.Manager.Inhibit with "idle:sleep"), or where logind is not reachable, an
// inhibition by the desktop's power manager over the session bus
// (org.freedesktop.PowerManagement.Inhibit). Where neither answers, the activity is logged as not
// kept and the program goes on. The display part (no idle display sleep, no screen saver) is an
// inhibition by the desktop's screen saver over the session bus (org.freedesktop.ScreenSaver
// Inhibit and UnInhibit). The other options (sudden and automatic termination) have no
// counterpart on Linux.

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <memory>

namespace kestrane::shell
{

// Option bits of an activity (the values of the platform's activity options).
namespace activity_options
{
inline constexpr std::uint64_t IdleDisplaySleepDisabled = 1ULL << 40;
inline constexpr std::uint64_t IdleSystemSleepDisabled = 1ULL << 20;
inline constexpr std::uint64_t SuddenTerminationDisabled = 1ULL << 14;
inline constexpr std::uint64_t AutomaticTerminationDisabled = 1ULL << 15;
// A user-initiated activity: idle system sleep, sudden and automatic termination disabled.
inline constexpr std::uint64_t UserInitiated = 0x00FFFFFFULL;
} // namespace activity_options

// The token of a running activity; destroying it ends the activity.
class Activity
{
public:
    virtual ~Activity() = default;
    // How the activity is kept, for logs ("logind", "power manager").
    virtual QString mechanism() const = 0;
};

class IActivityService
{
public:
    virtual ~IActivityService() = default;
    // Begins an activity; nullptr when the system offers no way to keep it.
    virtual std::unique_ptr<Activity> beginActivity(std::uint64_t options, const QString &reason)
        = 0;
};

class DBusActivityService final : public IActivityService
{
public:
    // The machine's system bus and its session bus where one runs (none is started).
    DBusActivityService();
    // Given buses (tests use a private bus for both).
    DBusActivityService(QDBusConnection systemBus, QDBusConnection sessionBus);

    std::unique_ptr<Activity> beginActivity(std::uint64_t options, const QString &reason) override;

    // The application name given to the inhibitors.
    static QString applicationName() { return QStringLiteral("KESTRANE"); }

private:
    std::unique_ptr<Activity> inhibitWithLogind(const QString &reason);
    std::unique_ptr<Activity> inhibitWithPowerManager(const QString &reason);
    std::unique_ptr<Activity> inhibitScreenSaver(const QString &reason);

    QDBusConnection m_system;
    QDBusConnection m_session;
};

} // namespace kestrane::shell
