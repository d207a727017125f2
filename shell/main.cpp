// The program KESTRANE: the application, its delegate and the main window that hosts the
// application logic.

#include "app_delegate.h"
#include "app_entry.h"
#include "application.h"
#include "kestrane_version.h"
#include "main_menu.h"
#include "main_window.h"
#include "platform_termination.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QScreen>

namespace
{

// The initial frame: 1280 x 800, centred on the primary screen, smaller on a small screen.
QRect initialFrame()
{
    QSize size(1280, 800);
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), size);
    const QRect available = screen->availableGeometry();
    size = size.boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt Multimedia picks its backend when the first media object is made, from the environment
    // as it is before the application object exists; the GStreamer backend fails here.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    // The documentation's web view (Qt WebEngine, loaded by the QML that shows it) shares the
    // window's OpenGL contexts; this is set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // A QApplication, not only a QGuiApplication: the alerts are message boxes.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KESTRANE"));
    QApplication::setApplicationDisplayName(QStringLiteral("KESTRANE"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Brennholt"));
    QApplication::setOrganizationDomain(QStringLiteral("brennholt.io"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    kestrane::shell::Application application;
    kestrane::shell::PlatformTermination termination(application);
    kestrane::shell::AppDelegate delegate(kestrane::shell::AppDelegate::systemServices());
    application.setDelegate(&delegate);

    kestrane::shell::MainWindow window(initialFrame(), application, kestrane::app::run);
    window.setTitle(QStringLiteral("KESTRANE"));
    window.awakeFromNib();
    kestrane::shell::installMainMenu(window, application, delegate);

    delegate.applicationDidFinishLaunching();
    app.exec();
    return 0;
}
