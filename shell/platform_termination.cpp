#include "platform_termination.h"

#include "shell_log.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrane::shell
{
namespace
{

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr int kSignalCount = int(std::size(kSignals));

// Shared with the signal handler, which may only write to the socket.
int g_signalSockets[2] = { -1, -1 };
struct sigaction g_previousActions[kSignalCount];
bool g_handled[kSignalCount] = {};

std::atomic<PlatformTermination *> g_instance { nullptr };
QtMessageHandler g_previousHandler = nullptr;

void onSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_signalSockets[0] >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    }
    errno = savedErrno;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    }
    return QStringLiteral("signal %1").arg(signal);
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The message is out first: the log keeps why the program ended.
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
    }
    if (type == QtWarningMsg && PlatformTermination::isDisplayLoss(message)) {
        if (PlatformTermination *termination = g_instance.load())
            termination->displayLost(message);
    }
}

// Xlib ends the process from the thread that met the broken connection: the platform plugin's
// I/O error handler logs "The X11 connection broke: ..." and calls Xlib's default one, which
// calls exit(1). That thread is often the render thread, in the middle of a frame, while the main
// thread waits for the frame. Here the handler only reports, and the exit that follows it lets a
// thread other than the main one go on, with calls on the dead display failing: the frame ends,
// and the main thread gets to the shutdown.
int onXlibIOError(void *)
{
    qWarning("The X11 connection broke: I/O error");
    return 0;
}

void onXlibIOErrorExit(void *, void *)
{
    PlatformTermination *termination = g_instance.load();
    if (termination && QThread::currentThread() != termination->thread())
        return;
    if (termination)
        termination->displayLost(QString());
    std::fflush(nullptr);
    std::_Exit(1);
}

bool takeOverXlibIOErrors()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    // Looked up (libX11 1.7 and later has the exit handler), so that the program needs neither
    // X11 headers nor a newer libX11 than the platform plugin's.
    using Handler = int (*)(void *);
    using SetHandler = Handler (*)(Handler);
    using ExitHandler = void (*)(void *, void *);
    using SetExitHandler = void (*)(void *, ExitHandler, void *);
    auto setHandler = reinterpret_cast<SetHandler>(::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    auto setExitHandler
        = reinterpret_cast<SetExitHandler>(::dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
    if (!setHandler || !setExitHandler)
        return false;
    setExitHandler(x11->display(), &onXlibIOErrorExit, nullptr);
    setHandler(&onXlibIOError);
    return true;
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

PlatformTermination::PlatformTermination(Application &application, Options options)
    : m_application(application)
    , m_options(std::move(options))
{
    Q_ASSERT(!g_instance.load());
    if (!m_options.endProcess) {
        m_options.endProcess = [](int code) {
            std::fflush(nullptr);
            std::_Exit(code);
        };
    }
    if (!m_options.park) {
        m_options.park = [] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        };
    }
    if (!m_options.startWatchdog) {
        m_options.startWatchdog = [] {
            std::thread([] {
                std::this_thread::sleep_for(kShutdownTimeout);
                std::fprintf(stderr,
                    "kestrane.shell: The shutdown did not end within %lld s; the program ends "
                    "now\n",
                    static_cast<long long>(kShutdownTimeout.count()));
                std::fflush(nullptr);
                std::_Exit(1);
            }).detach();
        };
    }
    g_instance = this;

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0) {
        qCWarning(lcShell) << "No socket pair for the termination signals:"
                           << qt_error_string(errno);
        g_signalSockets[0] = g_signalSockets[1] = -1;
    } else {
        setNonBlocking(g_signalSockets[0]);
        setNonBlocking(g_signalSockets[1]);
        m_notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PlatformTermination::readSignal);
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction previous {
            };
            ::sigaction(kSignals[i], nullptr, &previous);
            // A signal ignored from the start stays ignored (nohup, a background job).
            if (previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {
            };
            action.sa_handler = &onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            g_handled[i] = ::sigaction(kSignals[i], &action, &g_previousActions[i]) == 0;
        }
    }
    g_previousHandler = qInstallMessageHandler(&onMessage);
    m_xlibExitTakenOver = takeOverXlibIOErrors();
}

PlatformTermination::~PlatformTermination()
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_handled[i])
            ::sigaction(kSignals[i], &g_previousActions[i], nullptr);
        g_handled[i] = false;
    }
    delete m_notifier;
    for (int &fd : g_signalSockets) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    const QtMessageHandler current = qInstallMessageHandler(g_previousHandler);
    if (current != &onMessage)
        qInstallMessageHandler(current); // someone installed theirs on top: keep it
    g_previousHandler = nullptr;
    g_instance = nullptr;
}

bool PlatformTermination::isDisplayLoss(const QString &message)
{
    // The xcb plugin: "The X11 connection broke (error N). Did the X11 server die?" from the
    // event loop, "The X11 connection broke: I/O error (code N)" from Xlib on any thread. The
    // Wayland plugin: "The Wayland connection broke. Did the Wayland compositor die?" and "The
    // Wayland connection experienced a fatal error: ...".
    return message.startsWith(QLatin1String("The X11 connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void PlatformTermination::displayLost(const QString &message)
{
    const bool first = !m_displayLost.exchange(true);
    if (first)
        m_options.startWatchdog();
    if (QThread::currentThread() == thread()) {
        shutDownAndEnd(1);
        return;
    }
    // Another thread (the render thread, inside Xlib): the main thread does the work.
    if (first)
        QMetaObject::invokeMethod(
            this, [this] { shutDownAndEnd(1); }, Qt::QueuedConnection);
    // Returning would end the process from this thread, unless it is Xlib's report and the exit
    // that follows it is ours.
    const bool fromXlib = message.startsWith(QLatin1String("The X11 connection broke:"));
    if (!(fromXlib && m_xlibExitTakenOver))
        m_options.park();
}

void PlatformTermination::shutDownAndEnd(int exitCode)
{
    if (!m_ending) {
        m_ending = true;
        m_application.terminateNow(QStringLiteral("the display connection is lost"), exitCode);
        m_application.shutDown();
    }
    m_options.endProcess(exitCode);
}

void PlatformTermination::readSignal()
{
    unsigned char byte = 0;
    while (::read(g_signalSockets[1], &byte, 1) == 1) {
        m_application.terminateNow(
            QStringLiteral("the system asked the program to end (%1)").arg(signalName(byte)));
    }
}

} // namespace kestrane::shell
