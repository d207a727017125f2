// The idle-sleep inhibitor over D-Bus, against a private dbus-daemon with fake logind and power
// manager services; and the path without any bus.

#include "process_activity.h"
#include "testing/fakes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace kestrane::shell;

namespace
{

struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList inhibits; // "what|who|why|mode" or "app|reason"
    QList<uint> uninhibits;

    void add(QString call)
    {
        std::lock_guard lock(mutex);
        inhibits.append(std::move(call));
        changed.notify_all();
    }
    void addUninhibit(uint cookie)
    {
        std::lock_guard lock(mutex);
        uninhibits.append(cookie);
        changed.notify_all();
    }
};

} // namespace

class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogind(Calls &calls)
        : m_calls(calls)
    {
    }
    int readEnd = -1; // set before the call is recorded; the lock's other end: it reads end-of-file
                      // once every holder closed it

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(
        const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        readEnd = fds[0];
        m_calls.add(QStringList { what, who, why, mode }.join(QLatin1Char('|')));
        QDBusUnixFileDescriptor lock;
        lock.giveFileDescriptor(fds[1]);
        return lock;
    }

private:
    Calls &m_calls;
};

class FakePowerManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")
public:
    explicit FakePowerManager(Calls &calls)
        : m_calls(calls)
    {
    }

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        m_calls.add(application + QLatin1Char('|') + reason);
        return 42;
    }
    void UnInhibit(uint cookie) { m_calls.addUninhibit(cookie); }

private:
    Calls &m_calls;
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(Calls &calls)
        : m_calls(calls)
    {
    }

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        m_calls.add(QStringLiteral("screensaver|") + application + QLatin1Char('|') + reason);
        return 7;
    }
    void UnInhibit(uint cookie) { m_calls.addUninhibit(cookie); }

private:
    Calls &m_calls;
};

namespace
{

// A private bus; the fake services answer on a thread of their own, since the service under
// test makes blocking calls from the test's thread.
class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=%1</listen>"
            "<auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
            "</policy></busconfig>\n")
                       .arg(dir.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        // The bus goes with the test program, also when that one crashes.
        daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=") + config });
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing";
        while (!daemon.canReadLine()) {
            ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon printed no address";
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();

        serviceThread.start();
        service = QDBusConnection::connectToBus(address, QStringLiteral("fake-services"));
        ASSERT_TRUE(service.isConnected()) << service.lastError().message().toStdString();
        client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        ASSERT_TRUE(client.isConnected());
    }

    void TearDown() override
    {
        // Every copy of a connection goes before it is closed.
        service = QDBusConnection(QString());
        client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-services"));
        serviceThread.quit();
        serviceThread.wait();
        delete logind;
        delete power;
        delete screenSaver;
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(10000);
        }
    }

    // The fake answers on the private bus as the service `name`, at `path`, on its own thread.
    template <typename Fake> void offer(Fake *&fake, const QString &path, const QString &name)
    {
        fake = new Fake(calls);
        fake->moveToThread(&serviceThread);
        ASSERT_TRUE(service.registerObject(path, fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(name));
    }
    void offerLogind()
    {
        offer(logind, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1"));
    }
    void offerPowerManager()
    {
        offer(power, QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
            QStringLiteral("org.freedesktop.PowerManagement"));
    }
    void offerScreenSaver()
    {
        offer(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    // The cookies released so far, once there is one (or after 10 seconds).
    QList<uint> releasedCookies()
    {
        std::unique_lock lock(calls.mutex);
        calls.changed.wait_for(
            lock, std::chrono::seconds(10), [&] { return !calls.uninhibits.isEmpty(); });
        return calls.uninhibits;
    }

    QTemporaryDir dir;
    QProcess daemon;
    QString address;
    QThread serviceThread;
    QDBusConnection service { QString() };
    QDBusConnection client { QString() };
    Calls calls;
    FakeLogind *logind = nullptr;
    FakePowerManager *power = nullptr;
    FakeScreenSaver *screenSaver = nullptr;
};

// Whether the pipe reads end-of-file within timeoutMs (an event, not a pause: it answers as soon
// as the last writer is gone).
bool endOfFile(int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    return ::read(fd, &c, 1) == 0;
}

} // namespace

TEST_F(PrivateBus, TakesALogindIdleSleepLockAndHoldsIt)
{
    offerLogind();
    offerPowerManager();
    DBusActivityService activities(client, client);
    auto activity = activities.beginActivity(
        activity_options::UserInitiated, QStringLiteral("Doing important stuff"));
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->mechanism(), QStringLiteral("logind"));
    {
        std::lock_guard lock(calls.mutex);
        EXPECT_EQ(calls.inhibits,
            QStringList { QStringLiteral("idle:sleep|KESTRANE|Doing important stuff|block") });
    }
    ASSERT_GE(logind->readEnd, 0);
    EXPECT_FALSE(endOfFile(logind->readEnd, 0)) << "the lock is held while the activity lasts";
    activity.reset();
    EXPECT_TRUE(endOfFile(logind->readEnd, 10000)) << "ending the activity releases the lock";
    ::close(logind->readEnd);
}

TEST_F(PrivateBus, FallsBackToThePowerManager)
{
    offerPowerManager();
    DBusActivityService activities(client, client);
    auto activity = activities.beginActivity(
        activity_options::UserInitiated, QStringLiteral("Doing important stuff"));
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->mechanism(), QStringLiteral("power manager"));
    activity.reset();

    EXPECT_EQ(releasedCookies(), QList<uint> { 42 });
    std::lock_guard lock(calls.mutex);
    EXPECT_EQ(calls.inhibits, QStringList { QStringLiteral("KESTRANE|Doing important stuff") });
}

TEST_F(PrivateBus, GoesOnWhenNobodyAnswers)
{
    DBusActivityService activities(client, client);
    EXPECT_EQ(activities.beginActivity(
                  activity_options::UserInitiated, QStringLiteral("Doing important stuff")),
        nullptr);
}

TEST_F(PrivateBus, OptionsWithoutIdleSleepNeedNoInhibitor)
{
    offerLogind();
    DBusActivityService activities(client, client);
    EXPECT_EQ(activities.beginActivity(activity_options::SuddenTerminationDisabled,
                  QStringLiteral("Doing important stuff")),
        nullptr);
    std::lock_guard lock(calls.mutex);
    EXPECT_TRUE(calls.inhibits.isEmpty());
}

TEST_F(PrivateBus, KeepsTheDisplayAwakeThroughTheScreenSaver)
{
    offerLogind();
    offerScreenSaver();
    DBusActivityService activities(client, client);
    auto display = activities.beginActivity(
        activity_options::IdleDisplaySleepDisabled, QStringLiteral("Playing clips"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->mechanism(), QStringLiteral("screen saver"));
    {
        std::lock_guard lock(calls.mutex);
        // The display alone: no idle-sleep lock is taken.
        EXPECT_EQ(
            calls.inhibits, QStringList { QStringLiteral("screensaver|KESTRANE|Playing clips") });
    }
    display.reset();
    EXPECT_EQ(releasedCookies(), QList<uint> { 7 });
}

TEST_F(PrivateBus, KeepsDisplayAndMachineAwakeTogether)
{
    offerLogind();
    offerScreenSaver();
    DBusActivityService activities(client, client);
    auto both = activities.beginActivity(
        activity_options::IdleDisplaySleepDisabled | activity_options::IdleSystemSleepDisabled,
        QStringLiteral("Uploading"));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->mechanism(), QStringLiteral("screen saver, logind"));
    both.reset();
    EXPECT_TRUE(endOfFile(logind->readEnd, 10000));
    ::close(logind->readEnd);
}

TEST_F(PrivateBus, GoesOnWithoutAScreenSaver)
{
    DBusActivityService activities(client, client);
    EXPECT_EQ(activities.beginActivity(
                  activity_options::IdleDisplaySleepDisabled, QStringLiteral("Playing clips")),
        nullptr);
}

using kestrane::test_support::ScopedEnvironment;

// The service of the program takes the machine's system bus and the session bus only where one
// runs. The machine's buses are found through the environment, which points both at the private
// bus here: the system bus by its address, the session bus by the user's bus socket in the
// runtime folder. The bus library reads the environment once, at the first connection; this is
// the only test of the program that makes the process-wide bus connections.
TEST_F(PrivateBus, TheProgramsServiceTakesTheSystemBusAndARunningSessionBus)
{
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnvironment runtime(
        "XDG_RUNTIME_DIR", dir.path().toUtf8()); // the private bus is <dir>/bus
    offerPowerManager();

    // The user's bus socket in the runtime folder: the session bus is taken.
    auto byPowerManager = DBusActivityService().beginActivity(
        activity_options::UserInitiated, QStringLiteral("Doing important stuff"));
    ASSERT_NE(byPowerManager, nullptr);
    EXPECT_EQ(byPowerManager->mechanism(), QStringLiteral("power manager"));

    // No bus socket in the runtime folder and no address: no session bus is started, and the
    // power manager is not asked.
    QTemporaryDir noBus;
    runtime.set(noBus.path().toUtf8());
    EXPECT_EQ(DBusActivityService().beginActivity(
                  activity_options::UserInitiated, QStringLiteral("Doing important stuff")),
        nullptr);
    {
        std::lock_guard lock(calls.mutex);
        EXPECT_EQ(calls.inhibits.size(), 1);
    }

    // logind on the system bus comes first.
    offerLogind();
    auto byLogind = DBusActivityService().beginActivity(
        activity_options::UserInitiated, QStringLiteral("Doing important stuff"));
    ASSERT_NE(byLogind, nullptr);
    EXPECT_EQ(byLogind->mechanism(), QStringLiteral("logind"));
    std::lock_guard lock(calls.mutex);
    EXPECT_EQ(calls.inhibits,
        (QStringList { QStringLiteral("KESTRANE|Doing important stuff"),
            QStringLiteral("idle:sleep|KESTRANE|Doing important stuff|block") }));
}

TEST(NoBus, GoesOnWithoutAnInhibitor)
{
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestrane-bus"), QStringLiteral("none"));
    ASSERT_FALSE(none.isConnected());
    DBusActivityService activities(none, none);
    EXPECT_EQ(activities.beginActivity(
                  activity_options::UserInitiated, QStringLiteral("Doing important stuff")),
        nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

#include "process_activity_test.moc"
