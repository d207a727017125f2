// The quit confirmation on every way of quitting, the launch steps of the delegate and the check
// for updates.

#include "app_delegate.h"
#include "application.h"
#include "main_menu.h"
#include "main_window.h"
#include "testing/delegate_window.h"
#include "testing/fakes.h"

#include "async/clock.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrane::shell;
using namespace kestrane::test_support;
using namespace std::chrono_literals;

namespace
{

// Ways of quitting that have to end in the same single question. They enter at different points:
// the shortcut through the menu's event filter, the signal through
// Application::lastWindowClosed(), and the other two by trying to close the window.
enum class QuitPath { CloseButton, QuitShortcut, LastWindowClosed, QuitEvent };

const char *pathName(QuitPath path)
{
    switch (path) {
    case QuitPath::CloseButton:
        return "CloseButton";
    case QuitPath::QuitShortcut:
        return "QuitShortcut";
    case QuitPath::LastWindowClosed:
        return "LastWindowClosed";
    case QuitPath::QuitEvent:
        return "QuitEvent";
    }
    return "";
}

// One row of the table: the conditions of a quit request and its expected outcome. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Answer {
    const char *name;
    bool sandbox;
    int button; // the alert's answer
    bool quits;
};

// GoogleTest finds these overloads through the argument's namespace and prints the name when a
// case fails, instead of the value's raw bytes.
void PrintTo(QuitPath path, std::ostream *out)
{
    *out << pathName(path);
}
void PrintTo(const Answer &answer, std::ostream *out)
{
    *out << answer.name;
}

// Quit answers 1000 and Cancel 1001. The Sandbox row carries the Cancel answer and still expects
// the program to quit, which can only happen when the answer is never used.
const Answer kAnswers[] = {
    { "Cancel", false, kAlertFirstButtonReturn + 1, false },
    { "ClosedWithoutButton", false, 0, false },
    { "Quit", false, kAlertFirstButtonReturn, true },
    { "Sandbox", true, kAlertFirstButtonReturn + 1, true },
};

// A main window woken up with a delegate whose alerts are fake, and its menu; quitting is
// recorded, not done.
class QuitFixture : public DelegateWindow<FakeAlert>
{
public:
    // A value stands for running in the sandbox and nullopt for running outside it. The text
    // itself does not matter, since inSandbox() only looks at whether the variable is set.
    explicit QuitFixture(bool sandbox)
        : DelegateWindow(sandbox ? std::optional(QByteArray("container")) : std::nullopt)
    {
        installMainMenu(window, application, delegate);
    }

    void quitBy(QuitPath path)
    {
        switch (path) {
        case QuitPath::CloseButton:
            window.close();
            break;
        case QuitPath::QuitShortcut:
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            break;
        case QuitPath::LastWindowClosed:
            // Emitted by hand, because the window stays visible in these tests and Qt would not
            // report it as closed.
            Q_EMIT qGuiApp->lastWindowClosed();
            break;
        case QuitPath::QuitEvent: {
            // Delivered synchronously, so an event on the stack is enough. Application's event
            // filter sees it first and, as no session is ending, lets it pass on to Qt, which then
            // tries to close the windows.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            break;
        }
        }
    }
};

class QuitConfirmation : public ::testing::TestWithParam<std::tuple<QuitPath, Answer>>
{
};

} // namespace

TEST_P(QuitConfirmation, PassesTheConfirmation)
{
    const auto [path, answer] = GetParam();
    QuitFixture f(answer.sandbox);
    f.alert->answer = answer.button;
    // Checked before quitting, so that the same check at the end means the window stayed open.
    ASSERT_TRUE(f.window.isVisible());

    f.quitBy(path);

    if (answer.sandbox) {
        EXPECT_TRUE(f.alert->shown.empty()) << "the sandbox quits without asking";
    } else {
        // Exactly one question, even where a path touches both the window and the application. It
        // has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(f.alert->shown.size(), 1u);
        const AlertContent &shown = f.alert->shown.front();
        EXPECT_EQ(shown.style, AlertStyle::Warning);
        EXPECT_EQ(shown.messageText, QStringLiteral("Do you really want to quit?"));
        EXPECT_EQ(shown.informativeText,
            QStringLiteral("Uploading of metadata and clips will also be stopped."));
        EXPECT_EQ(
            shown.buttons, (QStringList { QStringLiteral("Quit"), QStringLiteral("Cancel") }));
    }
    if (answer.quits) {
        // One exit with code 0: terminate() sets m_terminating before it calls the exit function,
        // so a further request cannot add a second code.
        EXPECT_EQ(f.exitCodes, std::vector<int> { 0 });
        EXPECT_TRUE(f.application.isTerminating());
    } else {
        EXPECT_TRUE(f.exitCodes.empty());
        EXPECT_FALSE(f.application.isTerminating());
    }
    // The window itself never closes: either the program goes on with it or it ends.
    EXPECT_TRUE(f.window.isVisible());
}

// Four paths times four answers give 16 cases, with names such as CloseButton_Cancel or
// QuitEvent_Sandbox.
INSTANTIATE_TEST_SUITE_P(AllPaths, QuitConfirmation,
    ::testing::Combine(::testing::Values(QuitPath::CloseButton, QuitPath::QuitShortcut,
                           QuitPath::LastWindowClosed, QuitPath::QuitEvent),
        ::testing::ValuesIn(kAnswers)),
    [](const auto &info) {
        return std::string(pathName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

TEST(QuitConfirmationRepeated, AsksAgainAfterCancelAndIgnoresRequestsWhileAsking)
{
    QuitFixture f(false);
    f.alert->answer = kAlertFirstButtonReturn + 1;
    // After a Cancel, terminate() has cleared m_asking and left m_terminating false, so the next
    // close starts from the beginning.
    f.window.close();
    f.window.close();
    EXPECT_EQ(f.alert->shown.size(), 2u) << "each close after a Cancel asks again";
    EXPECT_TRUE(f.exitCodes.empty());

    // A second request while the question is open (the last window closing behind the alert)
    // does not open a second question.
    struct NestingAlert final : IAlert {
        Application *application = nullptr;
        int shown = 0;
        int runModal(const AlertContent &) override
        {
            ++shown;
            // The request comes from inside the question, while m_asking is still true, so
            // terminate() returns at once. The condition limits this to the first call; if the
            // guard were lost, shown would reach 2 and the test would fail instead of recursing
            // without end.
            if (shown == 1)
                application->terminate();
            return kAlertFirstButtonReturn;
        }
        bool isRunningModal() const override { return shown > 0; }
    };
    auto nesting = std::make_shared<NestingAlert>();
    std::vector<int> exits;
    Application application([&](int code) { exits.push_back(code); });
    nesting->application = &application;
    AppDelegate::Services services;
    services.alert = nesting;
    services.activities = std::make_shared<FakeActivityService>();
    AppDelegate delegate(services);
    application.setDelegate(&delegate);
    application.terminate();
    EXPECT_EQ(nesting->shown, 1);
    // The outer call still acts on its own answer of 1000, and the ignored inner request adds no
    // exit of its own.
    EXPECT_EQ(exits, std::vector<int> { 0 });
    application.terminate();
    EXPECT_EQ(nesting->shown, 1) << "no question once the application terminates";
}

TEST(AppDelegate, AnswersTheApplicationsQuestions)
{
    // Keeps a sandbox variable in the tester's environment from deciding the result: with it set,
    // the Cancel answer below would come back as Now.
    ScopedEnvironment noSandbox(kSandboxVariable, std::nullopt);
    auto alert = std::make_shared<FakeAlert>();
    // The constructor fills the empty process list and clock with the machine's own. They stay
    // unused, because the watchdog that needs them is not started here.
    AppDelegate::Services services;
    services.alert = alert;
    services.activities = std::make_shared<FakeActivityService>();
    AppDelegate delegate(services);
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    alert->answer = kAlertFirstButtonReturn;
    EXPECT_EQ(delegate.applicationShouldTerminate(), TerminateReply::Now);
    alert->answer = kAlertFirstButtonReturn + 1;
    EXPECT_EQ(delegate.applicationShouldTerminate(), TerminateReply::Cancel);
    EXPECT_EQ(int(TerminateReply::Now), 1);
    EXPECT_EQ(int(TerminateReply::Cancel), 0);
}

namespace
{

// Holds the fakes next to the delegate under test. The fixture shares their ownership, so their
// records can be read after the delegate is gone, and the clock, passed as a plain pointer,
// outlives any delegate made in a test body.
class LaunchTest : public ::testing::Test
{
protected:
    // With false the fake hands out no activity, as on a machine without an idle-sleep inhibitor.
    AppDelegate::Services services(bool activityAvailable = true)
    {
        activities->available = activityAvailable;
        AppDelegate::Services s;
        s.alert = alert;
        s.runningApplications = applications;
        s.activities = activities;
        s.clock = &clock;
        // The tests list a process called kestrane-uploader, the last part of this identifier, and
        // the watchdog is expected to match the two.
        s.oldUploaderBundleIdentifier = QStringLiteral("io.brennholt.kestrane-uploader");
        return s;
    }

    kestrane::async::FakeClock clock;
    std::shared_ptr<FakeAlert> alert = std::make_shared<FakeAlert>();
    std::shared_ptr<FakeRunningApplications> applications
        = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeActivityService> activities = std::make_shared<FakeActivityService>();
};

} // namespace

TEST_F(LaunchTest, BeginsTheActivityAndKeepsItForTheDelegatesLife)
{
    ScopedEnvironment noSandbox(kSandboxVariable, std::nullopt);
    {
        // Lives in a block of its own, so that the activity count can be read again after its
        // destruction.
        AppDelegate delegate(services());
        EXPECT_EQ(delegate.activity(), nullptr) << "absent until launch";
        delegate.applicationDidFinishLaunching();
        ASSERT_EQ(activities->begun.size(), 1u);
        // Written as a number and not as kActivityOptions, so that a change to the constant shows
        // up here.
        EXPECT_EQ(activities->begun[0].options, 0x00FFFFFFu);
        EXPECT_EQ(activities->begun[0].reason, QStringLiteral("Doing important stuff"));
        EXPECT_NE(delegate.activity(), nullptr);
        clock.advance(1h);
        EXPECT_EQ(activities->liveActivities, 1) << "the activity is never ended while it runs";
    }
    EXPECT_EQ(activities->liveActivities, 0) << "released with the delegate";
}

TEST_F(LaunchTest, WatchdogRunsEveryFiveSecondsOnTheClock)
{
    ScopedEnvironment noSandbox(kSandboxVariable, std::nullopt);
    applications->applications = { { 4711, { QStringLiteral("kestrane-uploader") } } };
    AppDelegate delegate(services());
    delegate.applicationDidFinishLaunching();
    // 4999 ms and then 1 ms close in on the deadline from both sides: no listing at 4.999 s, one
    // at 5 s. This also shows that launching does not look for the process at once.
    clock.advance(4999ms);
    EXPECT_EQ(applications->listed, 0);
    clock.advance(1ms);
    EXPECT_EQ(applications->listed, 1);
    EXPECT_EQ(applications->terminated, std::vector<qint64> { 4711 });
    EXPECT_EQ(alert->shown.size(), 1u);
}

TEST_F(LaunchTest, WithoutAnInhibitorTheWatchdogStillRuns)
{
    ScopedEnvironment noSandbox(kSandboxVariable, std::nullopt);
    AppDelegate delegate(services(false));
    // A missing activity is only logged. If the launch step returned there, the count below would
    // stay 0.
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.activity(), nullptr);
    clock.advance(5s);
    EXPECT_EQ(applications->listed, 1);
}

TEST_F(LaunchTest, InTheSandboxNeverLooksForTheOldUploader)
{
    ScopedEnvironment sandbox(kSandboxVariable, QByteArray("container"));
    applications->applications = { { 4711, { QStringLiteral("kestrane-uploader") } } };
    AppDelegate delegate(services());
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(activities->begun.size(), 1u) << "the activity is begun in the sandbox too";
    // Stronger than an empty listing: no timer was set at all, so the watchdog was not started, as
    // opposed to started and finding nothing.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    clock.advance(1min);
    EXPECT_EQ(applications->listed, 0);
    EXPECT_TRUE(applications->terminated.empty());
    EXPECT_TRUE(alert->shown.empty());
}

TEST(CheckForUpdates, AsksTheSharedUpdaterWhenThereIsOne)
{
    auto updater = std::make_shared<FakeUpdateService>();
    AppDelegate::Services services;
    services.alert = std::make_shared<FakeAlert>();
    services.activities = std::make_shared<FakeActivityService>();
    services.updater = updater;
    AppDelegate delegate(services);
    delegate.checkForUpdates();
    EXPECT_EQ(updater->checks, 1);

    // The menu command reaches the same action; other keys go on to the window's content.
    Application application([](int) {});
    // The last argument, where main passes the application logic, is left empty; the menu filter
    // works on the bare window.
    MainWindow window(QRect(0, 0, 320, 200), application, {});
    installMainMenu(window, application, delegate);
    window.show();
    QTest::keyClick(&window, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(updater->checks, 2);
    // A plain U and Alt+U differ from the shortcut only in their modifiers, which the menu
    // compares exactly, so the count stays at 2.
    QTest::keyClick(&window, Qt::Key_U);
    QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(updater->checks, 2);

    // The first delegate has its own copy of the services and keeps its updater. The constructor
    // does not replace a null updater as it does the other services, so the check has to cope with
    // it.
    services.updater = nullptr;
    AppDelegate withoutUpdater(services);
    withoutUpdater.checkForUpdates(); // does nothing
}

TEST(MainWindow, AnEscapeThatNoItemTakesLeavesFullScreen)
{
    Application application([](int) {});
    MainWindow window(QRect(0, 0, 320, 200), application, {});
    // An item that takes Escape while `takes` is set, as a dialog does.
    class Taker : public QQuickItem
    {
    public:
        bool takes = false;

    protected:
        // Accepting the event is how the item claims the key; the window may act only on a key
        // left unaccepted.
        void keyPressEvent(QKeyEvent *event) override { event->setAccepted(takes); }
    } item;
    // Keys reach an item only when it is in the window's tree, has the focus and the window is
    // active. The wait and the two assertions below make sure of that before the first key is
    // sent.
    item.setParentItem(window.contentItem());
    item.setFocus(true);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(window.activeFocusItem(), &item);

    window.setWindowStates(Qt::WindowFullScreen);
    item.takes = true;
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen)) << "the item took it";
    item.takes = false;
    // The item no longer takes keys, so this one is left unaccepted as well, and the window has to
    // tell it from Escape.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen)) << "another key";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowFullScreen));
    // Not in full screen, Escape changes nothing.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.windowStates(), Qt::WindowNoState);
    // A parent item does not own its children. The item lives on the stack, so it is taken out of
    // the window's tree before both are destroyed.
    item.setParentItem(nullptr);
}
