// Frame steps in a real window (under Xvfb: the xcb platform draws video through OpenGL), on a
// clip made here whose every frame shows its own index in its pixels: after each step by the
// arrow keys the frame the output's video sink holds is read back and compared with the frame
// the controls' time code names, along the clip, after a seek, after playing and pausing, and at
// its last frame. And a controller made again (as the bin's pager makes one for a clip it pages
// back to) that goes back to the frame where the clip was. The clips are played from local files:
// nothing here goes over the network. With KESTRANE_SCREENSHOT_DIR set, the picture on the last
// frame is written there.

#include "features/player/kestrane_controls.h"
#include "features/player/media_player_controller.h"
#include "features/player/testing/numbered_clip.h"
#include "features/player/testing/player_display_test.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;
using test_support::frameIndexOf;
using test_support::NumberedClipSpec;
using test_support::SteppedAnimations;

struct StepCase {
    const char *name;
    NumberedClipSpec clip;
    double frameRate;
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameStepItest : public test_support::PlayerWindowTest,
                       public ::testing::WithParamInterface<StepCase>
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a display that draws video (ctest runs it under xvfb-run)";
        ASSERT_TRUE(folder.isValid());
    }

    QString makeClip(const NumberedClipSpec &spec)
    {
        const QString path = folder.filePath(QStringLiteral("numbered.mp4"));
        test_support::makeNumberedClip(path, spec);
        return path;
    }

    // The controller, its video output and the controls as the players put them together, in
    // a window of 640 x 360.
    bool show(const QString &clip, double frameRate)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import QtMultimedia
import Kestrane
Window {
    id: window
    width: 640; height: 360; visible: true; color: "black"
    Material.theme: Material.Dark
    property url clip
    property real frameRate
    property alias controller: player
    property alias controls: controlsFace
    property alias output: output
    MediaPlayerController { id: player; source: window.clip; videoOutput: output }
    VideoOutput { id: output; anchors.fill: parent }
    KestraneControls {
        id: controlsFace
        anchors.fill: parent
        controller: player
        frameRate: window.frameRate
        timeCode: "00:00:00:00"
    }
}
)"),
            QUrl(QStringLiteral("qrc:/test/FrameStepWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            { { QStringLiteral("clip"), QUrl::fromLocalFile(clip) },
                { QStringLiteral("frameRate"), frameRate } })));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        if (!window || !QTest::qWaitForWindowExposed(window.get()))
            return false;
        controller = qobject_cast<MediaPlayerController *>(
            window->property("controller").value<QObject *>());
        auto *face = qobject_cast<QQuickItem *>(window->property("controls").value<QObject *>());
        output = qobject_cast<QQuickItem *>(window->property("output").value<QObject *>());
        if (!controller || !face || !output)
            return false;
        controls = qobject_cast<KestraneControls *>(
            QQmlProperty::read(face, QStringLiteral("model")).value<QObject *>());
        sink = output->property("videoSink").value<QVideoSink *>();
        return controls && sink;
    }

    // The index the picture of the sink shows, -1 for none.
    int shown() const { return frameIndexOf(sink->videoFrame()).value_or(-1); }

    // The frame the controls' time code names once they have polled the position.
    int named()
    {
        // Shown, as under the viewer's pointer: the controls poll the position once a frame.
        controls->restartHideTimer();
        clock.advance(50ms);
        const QStringList parts
            = controls->positionText().split(QRegularExpression(QStringLiteral("[:;]")));
        if (parts.size() != 4)
            return -1;
        const int base = int(std::lround(controls->frameRate()));
        return ((parts[0].toInt() * 60 + parts[1].toInt()) * 60 + parts[2].toInt()) * base
            + parts[3].toInt();
    }

    // Waits for the sink to show that frame and the controls to name it.
    void expectOn(int frame, const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == frame; }, 5000))
            << "shows " << shown() << " for " << frame;
        EXPECT_EQ(named(), frame) << controls->positionText().toStdString();
        EXPECT_FALSE(controller->value().playing);
    }

    void press(Qt::Key key) { QTest::keyClick(window.get(), key); }

    // With KESTRANE_SCREENSHOT_DIR set, the window's picture is written there as name.png.
    void keepPicture(const QString &name)
    {
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        SteppedAnimations::settle(30);
        QDir().mkpath(dir);
        EXPECT_TRUE(
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    QTemporaryDir folder;
    std::unique_ptr<QQuickWindow> window;
    MediaPlayerController *controller = nullptr;
    KestraneControls *controls = nullptr;
    QQuickItem *output = nullptr;
    QVideoSink *sink = nullptr;
};

TEST_P(FrameStepItest, EachStepShowsTheFrameTheControlsName)
{
    const StepCase &c = GetParam();
    ASSERT_TRUE(show(makeClip(c.clip), c.frameRate));
    controller->initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->value().initialised; }, 15000))
        << controller->value().errorDescription.toStdString();
    controls->restartHideTimer();
    expectOn(0, "loaded, paused");

    // Along the clip, one frame at a time, forward and back.
    for (int frame = 1; frame <= 6; ++frame) {
        press(Qt::Key_Right);
        expectOn(frame, "right");
    }
    press(Qt::Key_L);
    expectOn(7, "L");
    for (int frame = 6; frame >= 4; --frame) {
        press(Qt::Key_Left);
        expectOn(frame, "left");
    }
    press(Qt::Key_J);
    expectOn(3, "J");

    // A seek while paused, as the progress bar does, lands on the frame that holds its time.
    controller->seekTo(1020ms);
    const int atOneSecond = int(std::floor(1.02 * c.frameRate));
    expectOn(atOneSecond, "seek to 1.02 s");
    press(Qt::Key_Right);
    expectOn(atOneSecond + 1, "right after the seek");

    // Played and paused: the picture stays on a frame that the controls name.
    press(Qt::Key_Space);
    // (The controls poll the position as the fake clock moves.)
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(10ms);
            return shown() > atOneSecond + 12;
        },
        5000))
        << shown();
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->value().playing; }, 5000));
    const int paused = named();
    expectOn(paused, "paused");
    EXPECT_GE(paused, atOneSecond + 12);
    press(Qt::Key_Right);
    expectOn(paused + 1, "right after the pause");

    // At the end: the last frame, which a step forward keeps, and steps back from there.
    const int last = c.clip.frames - 1;
    controller->seekTo(controller->value().duration);
    expectOn(last, "seek to the end");
    press(Qt::Key_Right);
    expectOn(last, "right on the last frame");
    keepPicture(QStringLiteral("frame-step-last-frame-") + QLatin1String(c.name));
    press(Qt::Key_Left);
    expectOn(last - 1, "left from the last frame");
    press(Qt::Key_Right);
    expectOn(last, "right to the last frame");
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    expectOn(last - 1, "right and left at once");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_P(FrameStepItest, AControllerMadeAgainGoesBackToTheFrameWhereTheClipWas)
{
    const StepCase &c = GetParam();
    ASSERT_TRUE(show(makeClip(c.clip), c.frameRate));
    // Made again for a clip left at 1.2 s: the position is set before the clip loads.
    controller->seekTo(1200ms);
    EXPECT_EQ(controller->currentPosition(), 1200ms);
    controller->initialise();
    const int frame = int(std::floor(1.2 * c.frameRate + 1e-9));
    expectOn(frame, "loaded where it was left");

    // The page goes out of view: the player goes back to the pool, the clip keeps its frame and
    // shows it again when the page comes back.
    press(Qt::Key_Right);
    expectOn(frame + 1, "right");
    controller->setVideoOutput(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->hasPlayer(); }, 5000));
    sink->setVideoFrame({});
    controller->setVideoOutput(output);
    expectOn(frame + 1, "shown again");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Clips, FrameStepItest,
    ::testing::Values(StepCase { "at25", { QStringLiteral("25"), 75, false }, 25.0 },
        StepCase { "at23976", { QStringLiteral("24000/1001"), 75, false }, 24000.0 / 1001.0 },
        StepCase { "at25WithSound", { QStringLiteral("25"), 75, true }, 25.0 }),
    [](const ::testing::TestParamInfo<StepCase> &info) { return info.param.name; });

} // namespace
} // namespace kestrane::player
