#pragma once
// The application object of the native program and the protocol of its delegate.
//
// Every way of quitting goes through terminate(): the main window's close button, the Quit
// shortcut and the last window closing. terminate() asks the delegate, and leaves the event loop
// only when the delegate answers TerminateReply::Now.

#include <QObject>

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

private:
    void lastWindowClosed();

    ExitFunction m_exitNow;
    ApplicationDelegate *m_delegate = nullptr;
    bool m_asking = false;
    bool m_terminating = false;
};

} // namespace kestrane::shell
