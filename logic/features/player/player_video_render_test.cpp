// A clip made by ffmpeg played through the controller, the controls and the watermark in a real
// window: seeking while paused, a frame step with the arrow key, full screen on and off by the
// key F. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "async/clock.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/kestrane_controls.h"
#include "features/player/media_player_controller.h"
#include "utils/testing/scene_windows.h"

#include <QDir>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;

// Grabs the window even when no directory is set, so that a failed drawing is noticed in ordinary
// runs too. The ASSERT leaves only this function: the calling test goes on after it.
void save(QQuickWindow &window, const QString &name)
{
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

// Each step acts on the real player and window, waits in real time for the backend to reach the
// position, then moves the fake clock so that the controls catch up, and only then compares the
// text. The steps build on each other: the frame step starts from the second that the seek
// reached.
TEST(PlayerVideoRender, SeeksWhilePausedStepsAFrameAndSwitchesFullScreen)
{
    // Qt Multimedia reads this when it loads its backend, so it has to be set before the first
    // player is made.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A machine without ffmpeg skips the test; an ffmpeg that fails to make the clip fails it
    // below.
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("proxy.mp4"));
    QProcess process;
    // 75 frames of 40 ms each: 1000 ms is where frame 25 starts, counted from 0, and 1040 ms where
    // frame 26 does.
    process.start(ffmpeg,
        { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=duration=3:size=640x360:rate=25"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), clip });
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0);

    // Declared before the engine, the window and the notifier, so that it outlives them.
    async::FakeClock clock;
    async::ScopedDefaultClock useClock(clock);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QStringList warnings;
    // Connected before the window is created, so that warnings from loading the QML are collected
    // too for the check at the end.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            warnings.append(e.toString());
    });
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtMultimedia
import Kestrane
Window {
    width: 960; height: 540; visible: true; color: "black"
    property alias controller: player
    property alias controls: controlsFace
    property alias output: output
    property QtObject switchObject
    MediaPlayerController { id: player; videoOutput: output }
    Watermark {
        anchors.fill: parent
        aspectRatio: 16 / 9
        show: true
        text: "viewer@example.com"
        FullscreenPlayer {
            anchors.fill: parent
            VideoOutput { id: output; anchors.fill: parent }
            KestraneControls {
                id: controlsFace
                anchors.fill: parent
                controller: player
                fullScreenNotifier: switchObject
                frameRate: 25
                timeCode: "10:00:00:00"
                speechSegments: [[0.5, 1.2], [2, 2.8]]
            }
        }
    }
}
)"),
        QUrl(QStringLiteral("qrc:/test/PlayerVideo.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    FullScreenNotifier notifier(std::make_unique<WindowFullScreen>(window.get()), &clock);
    // Set afterwards because the notifier needs the finished window; until here switchObject is
    // null.
    window->setProperty("switchObject", QVariant::fromValue<QObject *>(&notifier));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    auto *controller = qobject_cast<MediaPlayerController *>(
        window->property("controller").value<QObject *>());
    auto *face = window->property("controls").value<QObject *>();
    // The QML item is only the face; the C++ KestraneControls is what its model property holds.
    auto *controls
        = qobject_cast<KestraneControls *>(QQmlProperty::read(face, QStringLiteral("model")).value<QObject *>());
    ASSERT_TRUE(controller && controls);
    auto *sink = window->property("output").value<QObject *>()->property("videoSink").value<QVideoSink *>();
    ASSERT_TRUE(sink);
    // The frame that the window shows starts at `at`.
    const auto shows = [sink](Milliseconds at) {
        // startTime() is in microseconds. For 1040 ms, stamps from 1001 to 1079 ms pass, so a
        // frame stamped 1000 ms, 40 away, does not count as the next one.
        const QVideoFrame frame = sink->videoFrame();
        // The backend stamps frames of a paused seek unevenly; a frame within one frame period.
        return frame.isValid() && std::abs(frame.startTime() / 1000 - at.count()) < 40;
    };
    controller->setSource(QUrl::fromLocalFile(clip));
    controller->initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->value().initialised; }, 10000));

    // Seek while paused, as the progress bar does, and let the controls poll the position.
    controller->seekTo(1000ms);
    // The position and the picture arrive separately, so each has a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->currentPosition() == 1000ms; }, 5000)) << controller->currentPosition().count();
    controls->restartHideTimer();
    clock.advance(40ms);
    EXPECT_EQ(controls->positionText(), QStringLiteral("10:00:01:00"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(1000ms); }, 5000))
        << sink->videoFrame().isValid() << " " << sink->videoFrame().startTime();
    save(*window, QStringLiteral("video-paused-at-1s"));

    // One frame forward by the arrow key.
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->currentPosition() == 1040ms; }, 5000)) << controller->currentPosition().count();
    clock.advance(40ms);
    // 1040 ms at 25 frames per second is frame 26: one second and one frame past 10:00:00:00.
    EXPECT_EQ(controls->positionText(), QStringLiteral("10:00:01:01"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(1040ms); }, 5000))
        << sink->videoFrame().isValid() << " " << sink->videoFrame().startTime();
    save(*window, QStringLiteral("video-frame-step"));

    // Full screen on and off with F.
    QTest::keyClick(window.get(), Qt::Key_F);
    // The key changes the notifier at once, but the window's state follows on the clock, so the
    // flush has to come before that state is checked.
    clock.flush();
    EXPECT_TRUE(notifier.enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowStates().testFlag(Qt::WindowFullScreen); }, 5000));
    save(*window, QStringLiteral("video-full-screen"));
    QTest::keyClick(window.get(), Qt::Key_F);
    clock.flush();
    EXPECT_FALSE(notifier.enabled());
    EXPECT_FALSE(window->windowStates().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace kestrane::player
