// Endings that the platform decides: the desktop session's end, termination signals and the lost
// display connection quit without the question, through the orderly shutdown; the person's own
// close still asks.

#include "app_delegate.h"
#include "application.h"
#include "main_window.h"
#include "platform_termination.h"
#include "testing/delegate_window.h"
#include "testing/fakes.h"

#include "async/clock.h"
#include "async/testing/case_name.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

using namespace kestrane::shell;
using namespace kestrane::test_support;

namespace
{

// An alert that answers Cancel and, while it is open, can let something happen (the display goes
// away, a signal arrives) as the person looks at the question.
class QuestionAlert final : public IAlert
{
public:
    int runModal(const AlertContent &content) override
    {
        shown.push_back(content);
        ++m_open;
        if (whileOpen)
            whileOpen();
        --m_open;
        return kAlertFirstButtonReturn + 1;
    }
    bool isRunningModal() const override { return m_open > 0; }

    std::vector<AlertContent> shown;
    std::function<void()> whileOpen;

private:
    int m_open = 0;
};

// The main window up with a delegate whose alert answers Cancel; leaving the event loop and
// ending the process are recorded, not done.
class WindowUp : public DelegateWindow<QuestionAlert>
{
public:
    WindowUp()
        : DelegateWindow(std::nullopt)
    {
        QObject::connect(&application, &Application::willTerminate, [this] {
            ++willTerminate;
            shutDownOnMainThread = QThread::currentThread() == qApp->thread();
        });
    }

    PlatformTermination::Options recordingOptions()
    {
        PlatformTermination::Options options;
        options.endProcess = [this](int code) { endedWith.push_back(code); };
        options.park = [this] { ++parked; };
        options.startWatchdog = [this] { ++watchdogs; };
        return options;
    }

    // Turns the event loop until something left it (the signal's byte is already waiting).
    void processEventsUntilExit()
    {
        for (int i = 0; i < 20 && exitCodes.empty(); ++i)
            QCoreApplication::processEvents();
    }

    int willTerminate = 0;
    bool shutDownOnMainThread = false;
    std::vector<int> endedWith;
    int parked = 0;
    int watchdogs = 0;
};

QSessionManager *sessionManager()
{
    return qApp->findChild<QSessionManager *>();
}

} // namespace

// The session manager asks for the data, then ends the session with Qt's Quit event, which
// closes every window. The main window refuses closes to ask, so the ending used to be refused
// and the question stayed open with nobody left to answer it.
TEST(SessionEnd, QuitsWithoutAskingWhenTheSessionEnds)
{
    WindowUp f;
    ASSERT_TRUE(f.window.isVisible());
    QSessionManager *manager = sessionManager();
    ASSERT_NE(manager, nullptr);

    Q_EMIT qGuiApp->commitDataRequest(*manager);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);

    EXPECT_TRUE(f.alert->shown.empty()) << "nobody is left to answer at the session's end";
    EXPECT_EQ(f.exitCodes, std::vector<int> { 0 });
    EXPECT_TRUE(f.application.isTerminating());
}

TEST(SessionEnd, ThePersonsOwnCloseStillAsks)
{
    WindowUp f;
    f.window.close();
    EXPECT_EQ(f.alert->shown.size(), 1u);
    EXPECT_TRUE(f.exitCodes.empty());
    EXPECT_TRUE(f.window.isVisible());
}

namespace
{

struct SignalCase {
    const char *name;
    int signal;
    bool questionOpen;
};

void PrintTo(const SignalCase &c, std::ostream *out)
{
    *out << c.name;
}

class TerminationSignal : public ::testing::TestWithParam<SignalCase>
{
};

} // namespace

TEST_P(TerminationSignal, QuitsWithoutAskingThroughTheOrderlyShutdown)
{
    const SignalCase c = GetParam();
    WindowUp f;
    PlatformTermination termination(f.application, f.recordingOptions());
    if (c.questionOpen) {
        // The person asked to quit and looks at the question when the signal arrives; the
        // question's own loop turns (and ends with the application's).
        f.alert->whileOpen = [&] {
            ::raise(c.signal);
            f.processEventsUntilExit();
        };
        f.window.close();
        EXPECT_EQ(f.alert->shown.size(), 1u);
    } else {
        ::raise(c.signal);
        f.processEventsUntilExit();
        EXPECT_TRUE(f.alert->shown.empty());
    }
    EXPECT_EQ(f.exitCodes, std::vector<int> { 0 }) << "left the loop once, as a confirmed quit";
    EXPECT_TRUE(f.application.isTerminating());

    // After the loop: the same shutdown as a confirmed quit.
    f.application.shutDown();
    f.application.shutDown();
    EXPECT_EQ(f.willTerminate, 1);
    EXPECT_EQ(f.window.viewController(), nullptr) << "the view (and the logic's providers) went";
    EXPECT_TRUE(f.endedWith.empty()) << "a signal ends through main, not at once";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal,
    ::testing::Values(SignalCase { "SIGTERM", SIGTERM, false },
        SignalCase { "SIGINT", SIGINT, false }, SignalCase { "SIGHUP", SIGHUP, false },
        SignalCase { "SIGTERM_QuestionOpen", SIGTERM, true }),
    kestrane::test_support::CaseName());

TEST(TerminationSignalHandlers, LeaveIgnoredSignalsIgnoredAndPutTheOldHandlersBack)
{
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {
    };
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        WindowUp f;
        PlatformTermination termination(f.application, f.recordingOptions());
        ::raise(SIGHUP); // as under nohup: nothing happens
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(f.exitCodes.empty());

        struct sigaction term {
        };
        ::sigaction(SIGTERM, nullptr, &term);
        EXPECT_NE(term.sa_handler, SIG_DFL) << "SIGTERM is handled while the program runs";
    }
    struct sigaction term {
    };
    ::sigaction(SIGTERM, nullptr, &term);
    EXPECT_EQ(term.sa_handler, SIG_DFL);
    struct sigaction hup {
    };
    ::sigaction(SIGHUP, &before, &hup);
    EXPECT_EQ(hup.sa_handler, SIG_IGN);
}

namespace
{

struct DisplayLossCase {
    const char *name;
    const char *message;
    bool questionOpen;
};

void PrintTo(const DisplayLossCase &c, std::ostream *out)
{
    *out << c.name;
}

class DisplayLoss : public ::testing::TestWithParam<DisplayLossCase>
{
};

} // namespace

// Qt's platform plugin ends the process with exit(1) right after the message, so the shutdown
// runs from the message itself and the process ends there.
TEST_P(DisplayLoss, ShutsDownAndEndsAtOnceOnTheMainThread)
{
    const DisplayLossCase c = GetParam();
    WindowUp f;
    PlatformTermination termination(f.application, f.recordingOptions());
    if (c.questionOpen) {
        f.alert->whileOpen = [&] { qWarning("%s", c.message); };
        f.window.close();
    } else {
        qWarning("%s", c.message);
    }

    EXPECT_EQ(f.alert->shown.size(), c.questionOpen ? 1u : 0u);
    EXPECT_EQ(f.willTerminate, 1);
    EXPECT_TRUE(f.shutDownOnMainThread);
    EXPECT_EQ(f.window.viewController(), nullptr);
    EXPECT_EQ(f.endedWith, std::vector<int> { 1 });
    EXPECT_EQ(f.watchdogs, 1) << "a shutdown that hangs still ends";
    EXPECT_EQ(f.parked, 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, DisplayLoss,
    ::testing::Values(DisplayLossCase { "X11EventLoop",
                          "The X11 connection broke (error 1). Did the X11 server die?", false },
        DisplayLossCase { "X11EventLoop_QuestionOpen",
            "The X11 connection broke (error 1). Did the X11 server die?", true },
        DisplayLossCase { "Xlib", "The X11 connection broke: I/O error (code 1)", false },
        DisplayLossCase {
            "Wayland", "The Wayland connection broke. Did the Wayland compositor die?", false }),
    kestrane::test_support::CaseName());

TEST(DisplayLossElsewhere, AnotherThreadHandsTheShutdownToTheMainThreadAndWaits)
{
    WindowUp f;
    PlatformTermination termination(f.application, f.recordingOptions());
    std::thread renderThread([] { qWarning("The X11 connection broke: I/O error (code 1)"); });
    renderThread.join();
    EXPECT_EQ(f.parked, 1) << "the thread must not return into Xlib's exit(1)";
    EXPECT_EQ(f.willTerminate, 0);

    for (int i = 0; i < 20 && f.endedWith.empty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.willTerminate, 1);
    EXPECT_TRUE(f.shutDownOnMainThread);
    EXPECT_EQ(f.endedWith, std::vector<int> { 1 });
    EXPECT_EQ(f.watchdogs, 1);
}

TEST(DisplayLossMessages, OnlyThePlatformPluginsReportsCount)
{
    EXPECT_TRUE(PlatformTermination::isDisplayLoss(
        QStringLiteral("The X11 connection broke (error 2). Did the X11 server die?")));
    EXPECT_TRUE(PlatformTermination::isDisplayLoss(
        QStringLiteral("The Wayland connection experienced a fatal error: Broken pipe")));
    EXPECT_FALSE(PlatformTermination::isDisplayLoss(QStringLiteral("QXcbConnection: XCB error")));
    EXPECT_FALSE(PlatformTermination::isDisplayLoss(
        QStringLiteral("Reading the vault failed: The X11 connection broke")));

    WindowUp f;
    PlatformTermination termination(f.application, f.recordingOptions());
    qWarning("Something else went wrong");
    qInfo("The X11 connection broke (error 1). Did the X11 server die?"); // not Qt's warning
    EXPECT_TRUE(f.endedWith.empty());
    EXPECT_EQ(f.willTerminate, 0);
}
