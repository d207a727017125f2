#include "main_window.h"

#include "register_plugins.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace kestrane::shell
{

MainWindow::MainWindow(
    const QRect &contentRect, Application &application, embedding::EntryPoint entry)
    : m_application(application)
    , m_entry(std::move(entry))
{
    setGeometry(contentRect);
    connect(&m_application, &Application::willTerminate, this, &MainWindow::releaseViewController);
}

MainWindow::~MainWindow() = default;

void MainWindow::awakeFromNib()
{
    // The view that runs the logic's entry point.
    m_viewController = std::make_unique<embedding::EmbeddedView>(m_entry);
    const QRect frame = geometry();
    m_viewController->attachTo(this);
    setGeometry(frame);
    show();
    // The entry point runs on the next turn of the event loop, after the plugins are registered.
    registerPlugins(m_viewController->pluginRegistry());
    m_isOwnDelegate = true;
}

void MainWindow::releaseViewController()
{
    m_viewController.reset();
}

bool MainWindow::windowShouldClose()
{
    m_application.terminate();
    return false;
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close && m_isOwnDelegate) {
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
    }
    return QQuickWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QQuickWindow::keyPressEvent(event);
    const bool taken = activeFocusItem() && event->isAccepted();
    if (!taken && event->key() == Qt::Key_Escape && windowStates().testFlag(Qt::WindowFullScreen)) {
        setWindowStates(windowStates() & ~Qt::WindowFullScreen);
        event->accept();
    }
}

} // namespace kestrane::shell
