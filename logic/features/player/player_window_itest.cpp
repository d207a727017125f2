// The seeded proxy of the demo clip A001C001, played from the local stack in a real window
// (under Xvfb: the xcb platform draws video through OpenGL; the offscreen platform falls back to
// the software renderer, which draws no video): the controller, the controls and the viewer's
// watermark as the clip detail puts them together. Seeking while paused, frame steps by the
// arrow keys, a seek by a tap on the progress bar, the watermark and full screen on and off by the
// key F, each checked on the pixels of the window's picture. With KESTRANE_SCREENSHOT_DIR set, the
// pictures are written there.

#include "app/demo_account.h"
#include "async/testing/run_to_end.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/kestrane_controls.h"
#include "features/player/media_player_controller.h"
#include "features/player/testing/player_display_test.h"
#include "features/player/watermark.h"
#include "features/users/permission.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "utils/testing/scene_windows.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using test_support::runToEnd;
using namespace std::chrono_literals;
using test_support::LocalStack;
using test_support::SceneWindows;
using test_support::SteppedAnimations;

const QString kDemoProject = QStringLiteral("kestrane-demo-project");

// The demo clip as the clip detail reads it.
struct DemoClip {
    QUrl proxy;
    QString timeCode;
    double frameRate = 0;
    QVariantList speechSegments;
    bool watermark = false;
};

// How many pixels of rect differ between two pictures by more than `by` in any channel.
int differingPixels(const QImage &a, const QImage &b, const QRect &rect, int by = 24)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > by || std::abs(qGreen(p) - qGreen(q)) > by
                || std::abs(qBlue(p) - qBlue(q)) > by)
                ++count;
        }
    }
    return count;
}

// The share of the pixels of rect that are not (nearly) black.
double litShare(const QImage &image, const QRect &rect)
{
    int lit = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            lit += qGray(image.pixel(x, y)) > 40;
    return double(lit) / double(rect.width() * rect.height());
}

class PlayerWindowItest : public test_support::PlayerWindowTest
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        if (LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a display that draws video (ctest runs it under xvfb-run)";
    }

    // The seeded clip, its project's watermark rule for the demo viewer included.
    static DemoClip demoClip()
    {
        firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
        fo.projectId = LocalStack::get().projectId();
        fo.emulatorHost = LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
        firebase::Firestore admin(fo, firebase::fixedToken(QStringLiteral("owner")));
        const QString project = QStringLiteral("projects/") + kDemoProject;
        const QVariantMap clip
            = runToEnd(admin.document(project + QStringLiteral("/clips/A001C001")).get()).data();
        const QVariantMap projectData = runToEnd(admin.document(project).get()).data();
        const QVariantMap member = runToEnd(
            admin.document(project + QStringLiteral("/users/") + app::demoAccount().userId).get())
                                       .data();
        DemoClip demo;
        demo.proxy = QUrl(clip.value(QStringLiteral("h264")).toString());
        demo.timeCode = clip.value(QStringLiteral("timecode")).toString();
        demo.frameRate = clip.value(QStringLiteral("fps")).toDouble();
        for (const QVariant &segment : clip.value(QStringLiteral("speechSegments")).toList()) {
            const QStringList ends = segment.toString().split(QLatin1Char('|'));
            if (ends.size() == 2)
                demo.speechSegments.append(
                    QVariant(QVariantList { ends[0].toDouble(), ends[1].toDouble() }));
        }
        projects::Project rules = projects::Project::empty();
        rules.addWatermark = projectData.value(QStringLiteral("addWatermark")).toBool();
        rules.permissions
            = users::parsePermissions(member.value(QStringLiteral("permissions")).toMap());
        demo.watermark = watermarkShown(rules);
        return demo;
    }

    // Lets the fades end, draws the window and writes the picture as name.png.
    QImage picture(QQuickWindow &window, const QString &name)
    {
        SteppedAnimations::settle(30);
        const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
        return image;
    }

    // The player as the clip detail puts it together, in a window of 960 x 540.
    std::unique_ptr<QQuickWindow> show(const QVariantMap &properties)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import QtMultimedia
import Kestrane
Window {
    id: window
    width: 960; height: 540; visible: true; color: "black"
    Material.theme: Material.Dark
    property url proxy
    property string viewer
    property bool watermarkOn
    property string timeCode
    property real frameRate
    property var speech
    property QtObject switchObject
    property alias controller: player
    property alias controls: controlsFace
    property alias output: output
    property alias watermark: mark
    MediaPlayerController { id: player; source: window.proxy; videoOutput: output }
    Watermark {
        id: mark
        anchors.fill: parent
        aspectRatio: 16 / 9
        show: window.watermarkOn
        text: window.viewer
        FullscreenPlayer {
            anchors.fill: parent
            VideoOutput { id: output; anchors.fill: parent }
            KestraneControls {
                id: controlsFace
                anchors.fill: parent
                controller: player
                fullScreenNotifier: window.switchObject
                frameRate: window.frameRate
                timeCode: window.timeCode
                speechSegments: window.speech
            }
        }
    }
}
)"),
            QUrl(QStringLiteral("qrc:/test/PlayerWindow.qml")));
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(object));
    }
};

TEST_F(PlayerWindowItest, TheSeededProxySeeksStepsAFrameAndGoesFullScreenUnderTheWatermark)
{
    const DemoClip clip = demoClip();
    ASSERT_TRUE(clip.proxy.isValid() && clip.proxy.scheme() == QLatin1String("http"))
        << clip.proxy.toString().toStdString();
    ASSERT_EQ(clip.frameRate, 25.0);
    EXPECT_TRUE(clip.watermark) << "the demo project asks for a watermark the viewer cannot hide";

    const std::unique_ptr<QQuickWindow> window = show({ { QStringLiteral("proxy"), clip.proxy },
        { QStringLiteral("viewer"), app::demoAccount().email },
        { QStringLiteral("watermarkOn"), clip.watermark },
        { QStringLiteral("timeCode"), clip.timeCode },
        { QStringLiteral("frameRate"), clip.frameRate },
        { QStringLiteral("speech"), clip.speechSegments } });
    ASSERT_TRUE(window);
    FullScreenNotifier notifier(std::make_unique<WindowFullScreen>(window.get()), &clock);
    window->setProperty("switchObject", QVariant::fromValue<QObject *>(&notifier));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    auto *controller
        = qobject_cast<MediaPlayerController *>(window->property("controller").value<QObject *>());
    auto *face = qobject_cast<QQuickItem *>(window->property("controls").value<QObject *>());
    ASSERT_TRUE(controller && face);
    auto *controls = qobject_cast<KestraneControls *>(
        QQmlProperty::read(face, QStringLiteral("model")).value<QObject *>());
    auto *output = qobject_cast<QQuickItem *>(window->property("output").value<QObject *>());
    ASSERT_TRUE(controls && output);
    auto *sink = output->property("videoSink").value<QVideoSink *>();
    ASSERT_TRUE(sink);
    // The frame of the sink starts within one frame period of `at`.
    const auto shows = [sink](Milliseconds at) {
        const QVideoFrame frame = sink->videoFrame();
        return frame.isValid() && std::abs(frame.startTime() / 1000 - at.count()) < 40;
    };

    controller->initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->value().initialised; }, 60000))
        << controller->value().errorDescription.toStdString();
    EXPECT_NEAR(double(controller->value().duration.count()), 3000.0, 100.0);

    // The picture above the bottom bar; the middle buttons stay as they are while paused.
    const QRect video(0, 0, window->width(), window->height() - 48);

    // Seek while paused, as the progress bar does, and let the controls poll the position.
    controller->seekTo(1000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->currentPosition() == 1000ms; }, 60000))
        << controller->currentPosition().count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(1000ms); }, 60000))
        << sink->videoFrame().isValid() << " " << sink->videoFrame().startTime();
    controls->restartHideTimer();
    clock.advance(40ms);
    EXPECT_EQ(controls->positionText(), QStringLiteral("10:10:01:00"));
    EXPECT_FALSE(controls->playing());
    const QImage atOneSecond = picture(*window, QStringLiteral("window-paused-at-1s"));
    EXPECT_GT(litShare(atOneSecond, video), 0.5) << "the video area is dark";
    // Drawn again at the same frame, the picture is the same: what differs below is the frame.
    const QImage again = picture(*window, QStringLiteral("window-paused-at-1s-again"));
    EXPECT_LT(differingPixels(atOneSecond, again, video), 50);

    // One frame forward by the arrow key.
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->currentPosition() == 1040ms; }, 60000))
        << controller->currentPosition().count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(1040ms); }, 60000))
        << sink->videoFrame().isValid() << " " << sink->videoFrame().startTime();
    clock.advance(40ms);
    EXPECT_EQ(controls->positionText(), QStringLiteral("10:10:01:01"));
    const QImage stepped = picture(*window, QStringLiteral("window-frame-step"));
    EXPECT_GT(differingPixels(atOneSecond, stepped, video), 500) << "the frame did not change";
    EXPECT_GT(litShare(stepped, video), 0.5);

    // The watermark: drawn faintly (white at 8 %) over the picture, and only where its label is.
    ASSERT_TRUE(clip.watermark);
    QObject *mark = window->property("watermark").value<QObject *>();
    QQuickItem *label = SceneWindows::find(window->contentItem(), QStringLiteral("watermark"));
    ASSERT_TRUE(mark && label);
    mark->setProperty("show", false);
    const QImage unmarked = picture(*window, QStringLiteral("window-without-watermark"));
    mark->setProperty("show", true);
    EXPECT_GT(differingPixels(stepped, unmarked, video, 4), 2000) << "no watermark drawn";
    EXPECT_EQ(differingPixels(stepped, unmarked, video, 24), 0) << "the watermark is not faint";
    const QRect labelArea = label->mapRectToScene(label->boundingRect()).toAlignedRect();
    EXPECT_EQ(
        differingPixels(stepped, unmarked, QRect(0, 0, window->width(), labelArea.top()), 4), 0)
        << "drawn above its area, which begins 80 below the player's top";

    // One frame back by the other arrow key: the picture of 1 s again.
    QTest::keyClick(window.get(), Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->currentPosition() == 1000ms; }, 60000))
        << controller->currentPosition().count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(1000ms); }, 60000))
        << sink->videoFrame().startTime();
    clock.advance(40ms);
    EXPECT_EQ(controls->positionText(), QStringLiteral("10:10:01:00"));
    const QImage back = picture(*window, QStringLiteral("window-frame-step-back"));
    EXPECT_LT(differingPixels(atOneSecond, back, video), 50) << "not the frame of 1 s";

    // A seek by a tap on the progress bar, two thirds along it, while paused.
    QQuickItem *bar = SceneWindows::find(window->contentItem(), QStringLiteral("progressBar"));
    ASSERT_TRUE(bar);
    const QPointF twoThirds = bar->mapToScene(QPointF(bar->width() * 2 / 3, bar->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, twoThirds.toPoint());
    const qint64 target = std::llround(double(controller->value().duration.count()) * 2.0 / 3.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(controller->currentPosition().count() - target) <= 40; }, 60000))
        << controller->currentPosition().count() << " for " << target;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(Milliseconds(target)); }, 60000))
        << sink->videoFrame().startTime();
    EXPECT_FALSE(controller->value().playing) << "a tap seeks and leaves the clip paused";
    clock.advance(40ms);
    // Near 10:10:02:00, where the tap put it (the pointer lands on whole pixels).
    const qint64 frame = controller->currentPosition().count() * 25 / 1000;
    EXPECT_EQ(controls->positionText(),
        QStringLiteral("10:10:%1:%2")
            .arg(frame / 25, 2, 10, QLatin1Char('0'))
            .arg(frame % 25, 2, 10, QLatin1Char('0')));
    EXPECT_GE(frame, 49);
    EXPECT_LE(frame, 51);
    const QImage tapped = picture(*window, QStringLiteral("window-seek-by-tap"));
    EXPECT_GT(differingPixels(stepped, tapped, video), 500);

    // Full screen on and off with F; the picture keeps its frame. (Xvfb runs no window manager,
    // so the window keeps its size: what is checked is the state the window asks for.)
    QTest::keyClick(window.get(), Qt::Key_F);
    EXPECT_TRUE(notifier.enabled());
    EXPECT_FALSE(window->windowStates().testFlag(Qt::WindowFullScreen)) << "not before the frame";
    clock.flush();
    EXPECT_TRUE(window->windowStates().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(controls->fullScreenOn());
    const QImage full = picture(*window, QStringLiteral("window-full-screen"));
    EXPECT_LT(differingPixels(tapped, full, video), 50) << "the picture changed with the mode";
    QTest::keyClick(window.get(), Qt::Key_F);
    clock.flush();
    EXPECT_FALSE(notifier.enabled());
    EXPECT_FALSE(window->windowStates().testFlag(Qt::WindowFullScreen));
    // Escape turns the mode off and leaves the window's state to the window.
    QTest::keyClick(window.get(), Qt::Key_F);
    clock.flush();
    ASSERT_TRUE(window->windowStates().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(notifier.enabled());
    clock.flush();
    EXPECT_TRUE(window->windowStates().testFlag(Qt::WindowFullScreen));
    window->setWindowStates(Qt::WindowNoState);
    picture(*window, QStringLiteral("window-full-screen-off"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace kestrane::player
