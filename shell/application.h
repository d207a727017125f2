#pragma once
// The application object of the native program and the protocol of its delegate.
//
// Every way of quitting that the person chooses goes through terminate(): the main window's close
// button, the Quit shortcut and the last window closing. terminate() asks the delegate, and leaves
// the event loop only when the delegate answers TerminateReply::Now.
//
// An ending that the platform decides (the desktop session ends, the system asks the process to
// end) goes through terminateNow(), which asks nobody. Either way, once the event loop is over,
// shutDown() tells everything that the program ends (willTerminate) before main returns.

#include <QObject>
#include <QString>

#include <functional>

namespace kestrane::shell
{

// The delegate's answer to a request to terminate (the values of the platform's replies).
enum class TerminateReply { Cancel = 0, Now = 1 };

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationShouldTerminateAfterLastWindowClosed() = 0;
    virtual void applicationDidFinishLaunching() = 0;
    virtual TerminateReply applicationShouldTerminate() = 0;
};

class Application : public QObject
{
    Q_OBJECT
public:
    // exitNow leaves the event loop with the given code; QCoreApplication::exit by default.
    using ExitFunction = std::function<void(int)>;
    explicit Application(ExitFunction exitNow = {}, QObject *parent = nullptr);

    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }
    ApplicationDelegate *delegate() const { return m_delegate; }

    // Asks the delegate whether to terminate and leaves the event loop when it agrees. A request
    // while the delegate is still answering an earlier one, or after the answer was yes, is
    // ignored.
    void terminate();
    bool isTerminating() const { return m_terminating; }

    // Leaves the event loop without asking: the platform ends the program. Also while the delegate
    // is asking (the question's own loop ends with it). Later requests are ignored.
    void terminateNow(const QString &reason, int exitCode = 0);

    // The desktop session saves its state before it ends: when Qt then ends the application
    // (a Quit event), it quits without asking.
    void sessionEnding();
    bool isSessionEnding() const { return m_sessionEnding; }

    // The orderly shutdown, once: emits willTerminate. Runs when the event loop is over
    // (aboutToQuit), or directly when the loop cannot run any more (the display is lost).
    void shutDown();
    bool isShutDown() const { return m_shutDown; }

Q_SIGNALS:
    // The program ends: the main window lets its view go (the logic disposes what it made).
    void willTerminate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lastWindowClosed();

    ExitFunction m_exitNow;
    ApplicationDelegate *m_delegate = nullptr;
    bool m_asking = false;
    bool m_terminating = false;
    bool m_sessionEnding = false;
    bool m_shutDown = false;
};

} // namespace kestrane::shell
