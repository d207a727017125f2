#include "main_window.h"

#include "register_plugins.h"
#include "shell_log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>

#include <atomic>
#include <memory>

namespace kestrane::shell
{
namespace
{

// Started when the program is loaded.
const QElapsedTimer &sinceLoaded()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
[[maybe_unused]] const QElapsedTimer &g_loaded = sinceLoaded();

} // namespace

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
    reportFirstPageFrame();
    show();
    // The entry point runs on the next turn of the event loop, after the plugins are registered.
    registerPlugins(m_viewController->pluginRegistry());
    m_isOwnDelegate = true;
}

void MainWindow::reportFirstPageFrame()
{
    struct Frames {
        std::atomic<bool> pageInFrame = false;
        std::atomic<bool> reported = false;
    };
    auto frames = std::make_shared<Frames>();
    // Read while the scene is synchronised, when the GUI thread waits: whether the frame being
    // made holds the page or still the launch screen.
    connect(
        this, &QQuickWindow::afterSynchronizing, this,
        [this, frames] {
            const QQuickItem *root = m_viewController ? m_viewController->rootItem() : nullptr;
            frames->pageInFrame = root && root->isVisible();
        },
        Qt::DirectConnection);
    connect(
        this, &QQuickWindow::frameSwapped, this,
        [this, frames] {
            if (!frames->pageInFrame || frames->reported.exchange(true))
                return;
            // Told here, on the render thread, as the frame reaches the screen: the GUI thread
            // may be busy with the page's next state for a while yet.
            qCInfo(lcShell) << "The first page was drawn" << sinceLoaded().elapsed()
                            << "ms after the start";
            if (qEnvironmentVariableIsSet("KESTRANE_QUIT_AT_FIRST_FRAME"))
                QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(0); });
        },
        Qt::DirectConnection);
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
