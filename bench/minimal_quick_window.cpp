// The reference of the launch benchmark (launch_bench): the smallest Qt Quick window of the same
// Qt, style and picture as the program's login page: a Material dark window of the program's
// size showing the login background. At its first frame on screen it prints "first frame" and
// quits.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    const QString background = QStringLiteral(KESTRANE_LOGIN_BACKGROUND);
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "import QtQuick.Controls.Material\n"
                                      "ApplicationWindow {\n"
                                      "    width: 1280; height: 800; visible: true\n"
                                      "    Material.theme: Material.Dark\n"
                                      "    property url picture\n"
                                      "    Image {\n"
                                      "        width: parent.width * 21 / 34; height: parent.height\n"
                                      "        source: picture\n"
                                      "        fillMode: Image.PreserveAspectCrop\n"
                                      "    }\n"
                                      "}\n"));
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    window->setProperty("picture", QUrl::fromLocalFile(background));
    std::atomic<bool> shown = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&shown] {
            if (shown.exchange(true))
                return;
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    return app.exec();
}
