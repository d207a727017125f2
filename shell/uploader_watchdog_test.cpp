// The watchdog for the older uploader against a fake list of running applications on the fake
// clock, and the rule by which an application carries the uploader's bundle identifier.

#include "testing/fakes.h"
#include "uploader_watchdog.h"

#include "config/settings.h"

#include <gtest/gtest.h>

using namespace kestrane::shell;
using namespace kestrane::test_support;
using namespace std::chrono_literals;

namespace
{

// Spelled out here instead of read from the setting, so that the IsASetting test also pins the
// default value.
const QString kBundle = QStringLiteral("io.brennholt.kestrane-uploader");

RunningApplication app(qint64 pid, QStringList names)
{
    return RunningApplication { pid, std::move(names) };
}

// The watchdog is declared last and so destroyed first, while the clock, the application list and
// the alert it refers to still exist. Its timer starts in SetUp at the fake clock's initial time,
// so ticks fall at 5, 10, 15 seconds and so on.
class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { watchdog.start(); }

    kestrane::async::FakeClock clock;
    FakeRunningApplications applications;
    FakeAlert alert;
    UploaderWatchdog watchdog { applications, alert, clock, kBundle };
};

} // namespace

TEST_F(WatchdogTest, TwoInstancesAreBothAskedToTerminateWithOneAlert)
{
    // Process 200 matches by the last component of the identifier and 400 by the whole of it; the
    // other two must be left alone.
    applications.applications = {
        app(100, { QStringLiteral("bash") }),
        app(200, { QStringLiteral("kestrane-uploader") }),
        app(300, { QStringLiteral("python3") }),
        app(400, { QStringLiteral("io.brennholt.kestrane-uploader") }),
    };
    ::testing::internal::CaptureStdout();
    clock.advance(5s);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    // The list is read once per tick, not once per match.
    EXPECT_EQ(applications.listed, 1);
    EXPECT_EQ(applications.terminated, (std::vector<qint64> { 200, 400 }));
    EXPECT_EQ(printed, "Terminating old uploader\nTerminating old uploader\n");
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].style, AlertStyle::Warning);
    EXPECT_EQ(alert.shown[0].messageText, QStringLiteral("Closed the old uploader"));
    EXPECT_EQ(alert.shown[0].informativeText,
        QStringLiteral("To prevent errors only one uploader can run at a time."));
    EXPECT_EQ(alert.shown[0].buttons, QStringList { QStringLiteral("OK") });
}

TEST_F(WatchdogTest, NoneFoundShowsNoAlert)
{
    applications.applications = { app(100, { QStringLiteral("bash") }) };
    ::testing::internal::CaptureStdout();
    clock.advance(15s);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Ticks at 5, 10 and 15 seconds each read the list, even though nothing matches.
    EXPECT_EQ(applications.listed, 3);
    EXPECT_TRUE(applications.terminated.empty());
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(WatchdogTest, AnUploaderThatIgnoresTheRequestIsAskedAgainAtTheNextTick)
{
    applications.applications = { app(200, { QStringLiteral("kestrane-uploader") }) };
    clock.advance(5s);
    EXPECT_EQ(alert.shown.size(), 1u);
    // This reaches 9 seconds, one short of the second tick, so there is still only one request.
    // The next advance lands on 10 and brings the second.
    clock.advance(4s);
    EXPECT_EQ(applications.terminated.size(), 1u);
    clock.advance(1s);
    EXPECT_EQ(applications.terminated, (std::vector<qint64> { 200, 200 }));
    EXPECT_EQ(alert.shown.size(), 2u) << "with a new alert";

    applications.applications.clear(); // it finally went
    clock.advance(5s);
    EXPECT_EQ(alert.shown.size(), 2u);
}

TEST_F(WatchdogTest, DoesNothingWhileAnAlertIsOpen)
{
    applications.applications = { app(200, { QStringLiteral("kestrane-uploader") }) };
    alert.modal = true; // the quit confirmation (or the last tick's alert) waits for an answer
    clock.advance(20s);
    // The ticks at 5, 10, 15 and 20 seconds return before they read the list, so skipped ticks
    // cost no query.
    EXPECT_EQ(applications.listed, 0);
    EXPECT_TRUE(alert.shown.empty());
    alert.modal = false;
    // Skipped ticks are not made up for: the tick at 25 seconds sends one request, not five.
    clock.advance(5s);
    EXPECT_EQ(applications.terminated.size(), 1u);
    EXPECT_EQ(alert.shown.size(), 1u);
}

TEST_F(WatchdogTest, StopsWithTheWatchdog)
{
    EXPECT_TRUE(watchdog.isRunning());
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    {
        // Destroying this second watchdog at the end of the block must cancel its own timer and
        // leave the fixture's running.
        UploaderWatchdog other(applications, alert, clock, kBundle);
        other.start();
        EXPECT_EQ(clock.pendingTimerCount(), 2);
    }
    EXPECT_EQ(clock.pendingTimerCount(), 1);
}

TEST(BundleIdentifier, MatchesTheIdentifierOrItsLastComponent)
{
    struct Case {
        QStringList names;
        bool matches;
    };
    // A name must equal the whole identifier or its last component exactly. A longer name, other
    // letter case, the leading components alone and part of the last component do not match; one
    // matching name among several is enough, and an empty list matches nothing.
    const Case cases[] = {
        { { QStringLiteral("io.brennholt.kestrane-uploader") }, true },
        { { QStringLiteral("kestrane-uploader") }, true },
        { { QStringLiteral("bash"), QStringLiteral("kestrane-uploader") }, true },
        { { QStringLiteral("kestrane-uploader2") }, false },
        { { QStringLiteral("Kestrane-Uploader") }, false },
        { { QStringLiteral("brennholt") }, false },
        { { QStringLiteral("io.brennholt") }, false },
        { { QStringLiteral("KESTRANE") }, false },
        { { QStringLiteral("kestrane") }, false },
        { { QString() }, false },
        { {}, false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hasBundleIdentifier(app(1, c.names), kBundle), c.matches)
            << c.names.join(QLatin1Char(',')).toStdString();
    }
    // An empty identifier must not match an empty name, or a blank setting would pick out
    // applications that report no name.
    EXPECT_FALSE(hasBundleIdentifier(app(1, { QString() }), QString()));
    // An identifier without dots is its own last component.
    EXPECT_TRUE(
        hasBundleIdentifier(app(1, { QStringLiteral("uploader") }), QStringLiteral("uploader")));
}

TEST(BundleIdentifier, IsASetting)
{
    kestrane::config::clearOverrides();
    // With no override in place the setting falls back to the built-in default, which must equal
    // kBundle.
    EXPECT_EQ(oldUploaderBundleIdentifier(), kBundle);
    kestrane::config::setOverride(
        QStringLiteral("shell.oldUploaderBundleId"), QStringLiteral("com.example.other"));
    EXPECT_EQ(oldUploaderBundleIdentifier(), QStringLiteral("com.example.other"));
    kestrane::config::clearOverrides();
}
