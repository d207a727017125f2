#include "application.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace kestrane::shell
{

Application::Application(ExitFunction exitNow, QObject *parent)
    : QObject(parent)
    , m_exitNow(exitNow ? std::move(exitNow)
                        : ExitFunction([](int code) { QCoreApplication::exit(code); }))
{
    // Qt would quit on its own when the last window closes; here the delegate decides, through
    // the same confirmation as every other way of quitting.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &Application::lastWindowClosed);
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
    if (reply == TerminateReply::Now) {
        m_terminating = true;
        m_exitNow(0);
    }
}

void Application::lastWindowClosed()
{
    if (m_delegate && m_delegate->applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}

} // namespace kestrane::shell
