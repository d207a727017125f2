#pragma once
// Endings that the platform decides, none of which asks the person before quitting:
//
// - a termination request from the system (SIGTERM, SIGINT, SIGHUP): the signal handler only
//   writes the signal's number to a socket pair; the event loop reads it and the application
//   terminates without asking, through the same orderly shutdown as a confirmed quit;
// - the lost display connection: Qt's platform plugin says so ("The X11 connection broke ...")
//   and then ends the process with exit(1) on the spot, on whichever thread noticed it. exit()
//   would run the static destructors under the running render and network threads, with no
//   shutdown of the logic at all; on the render thread, inside a frame that the main thread waits
//   for, it could wait for ever. So as soon as the message is out, the main thread runs the
//   orderly shutdown itself and ends the process. Another thread hands the work to the main
//   thread: Xlib's render thread goes on with its frame (the exit after Xlib's report is ours),
//   any other waits. Should the shutdown not end in time, a watchdog ends the process anyway.
//
// The desktop session's end is the application's own business (Application::sessionEnding).

#include "application.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

class QSocketNotifier;

namespace kestrane::shell
{

class PlatformTermination : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // Ends the process at once with the code (after the logs are flushed); _Exit by default.
        std::function<void(int)> endProcess;
        // Holds a thread other than the main one until the process ends; forever by default.
        std::function<void()> park;
        // Starts the watchdog that ends the process should the shutdown after a lost display
        // not end in time; by default a thread that waits kShutdownTimeout.
        std::function<void()> startWatchdog;
    };
    static constexpr std::chrono::seconds kShutdownTimeout { 5 };

    explicit PlatformTermination(Application &application, Options options = {});
    ~PlatformTermination() override;

    // Whether a message of Qt's is the platform plugin's report of a lost display connection.
    static bool isDisplayLoss(const QString &message);

    // What the message handler does with such a report (public for tests).
    void displayLost(const QString &message);

private:
    void readSignal();
    void shutDownAndEnd(int exitCode);

    Application &m_application;
    Options m_options;
    QSocketNotifier *m_notifier = nullptr;
    std::atomic<bool> m_displayLost { false };
    bool m_xlibExitTakenOver = false;
    bool m_ending = false; // the main thread's own flag
};

} // namespace kestrane::shell
