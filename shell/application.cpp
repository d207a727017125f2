#include "application.h"

#include "shell_log.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace kestrane::shell
{

Application::Application(ExitFunction exitNow, QObject *parent)
    : QObject(parent)
    , m_exitNow(exitNow ? std::move(exitNow)
                        : ExitFunction([](int code) { QCoreApplication::exit(code); }))
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    connect(app, &QCoreApplication::aboutToQuit, this, &Application::shutDown);
    app->installEventFilter(this);
    // Qt would quit on its own when the last window closes; here the delegate decides, through
    // the same confirmation as every other way of quitting.
    if (qobject_cast<QGuiApplication *>(app)) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &Application::lastWindowClosed);
        // The session manager asks for the data before it ends the session; nothing here needs
        // the person's answer, so no interaction is requested.
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &Application::sessionEnding);
        connect(qGuiApp, &QGuiApplication::saveStateRequest, this, &Application::sessionEnding);
    }
}

void Application::terminate()
{
    if (m_asking || m_terminating)
        return;
    TerminateReply reply = TerminateReply::Now;
    if (m_delegate) {
        m_asking = true;
        reply = m_delegate->applicationShouldTerminate();
        m_asking = false;
    }
    if (reply == TerminateReply::Now && !m_terminating) {
        m_terminating = true;
        m_exitNow(0);
    }
}

void Application::terminateNow(const QString &reason, int exitCode)
{
    if (m_terminating)
        return;
    qCInfo(lcShell).noquote() << "Quitting without asking:" << reason;
    m_terminating = true;
    m_exitNow(exitCode);
}

void Application::sessionEnding()
{
    if (m_sessionEnding)
        return;
    m_sessionEnding = true;
    qCInfo(lcShell) << "The desktop session saves its state; when it ends, the program quits "
                       "without asking";
}

void Application::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    qCInfo(lcShell) << "Shutting down";
    Q_EMIT willTerminate();
    qCInfo(lcShell) << "Shut down";
    std::fflush(stdout);
    std::fflush(stderr);
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    // Qt ends the application with a Quit event, which closes every window first; the main
    // window refuses that to ask the person. When the session ends, nobody is left to answer.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()
        && m_sessionEnding) {
        terminateNow(QStringLiteral("the desktop session ends"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Application::lastWindowClosed()
{
    if (m_delegate && m_delegate->applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}

} // namespace kestrane::shell
