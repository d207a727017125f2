// The player's controls over a picture in a real window, with the viewer's watermark: no QML
// warnings, the parts in their places, the watermark drawn above the picture while taps and keys
// still reach the controls; a button's tip goes with the controls when they hide under the
// pointer. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/player/full_screen_notifier.h"
#include "features/player/kestrane_controls.h"
#include "features/player/testing/fake_video_controller.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include "async/clock.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;

// Loads an inline QML scene for each test and drives it with mouse and key events sent to a real
// QQuickWindow. The controls in the scene take their state from a fake video controller and switch
// full screen through a notifier over an in-memory flag. Results are read back from the calls the
// fake recorded, the notifier, the controls' model and items found by object name. Timers run on a
// fake clock and animations are stepped, so a test advances the first and settles the second
// before it looks at what changed.
class StubWindow : public NativeFullScreen
{
public:
    bool isFullScreen() const override { return on; }
    void setFullScreen(bool value) override { on = value; }
    bool on = false;
};

class PlayerRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test_support::SteppedAnimations::install(); }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    // An initialised clip 65 s into 754 s, buffered up to 300 s. Playing is not set here; a test
    // that needs it sets it through controller.update().
    PlayerRender()
    {
        VideoValue value;
        value.initialised = true;
        value.duration = 754s;
        value.position = 65s;
        value.buffered = { { 0s, 300s } };
        controller.set(value);
    }

    // The property names declared at the top of the QML text must match the keys of the list
    // passed after it. The scene gets plain pointers to the fixture's controller and notifier, so
    // the window must go before them; as a local of the test body it does.
    std::unique_ptr<QQuickWindow> show(bool watermark)
    {
        // 960 by 540 is 16:9, the same as the aspectRatio given to the watermark.
        return scene.show(QSize(960, 540),
            QStringLiteral(R"(
property QtObject videoController
property QtObject switchObject
property bool watermarkOn
Watermark {
    objectName: "watermarkFrame"
    anchors.fill: parent
    aspectRatio: 16 / 9
    show: watermarkOn
    text: "viewer@example.com"
    FullscreenPlayer {
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#4a6d8c" }
                GradientStop { position: 1; color: "#2d3b2a" }
            }
        }
        KestraneControls {
            objectName: "controls"
            anchors.fill: parent
            controller: videoController
            fullScreenNotifier: switchObject
            frameRate: 25
            timeCode: ""
            speechSegments: [[10, 40], [60, 90], [200, 260]]
            waveformCallback: function() {}
        }
    }
}
)"),
            { { QStringLiteral("videoController"), QVariant::fromValue<QObject *>(&controller) },
                { QStringLiteral("switchObject"), QVariant::fromValue<QObject *>(&notifier) },
                { QStringLiteral("watermarkOn"), watermark } },
            QUrl(QStringLiteral("qrc:/test/PlayerShot.qml")));
    }

    // The QML item named "controls" is only the face; the C++ object is read from its "model"
    // property. Null when the item is not found or the property holds another type, so callers
    // assert the result before using it.
    KestraneControls *controlsOf(QQuickWindow &window)
    {
        QQuickItem *face
            = test_support::SceneWindows::find(window.contentItem(), QStringLiteral("controls"));
        return face ? qobject_cast<KestraneControls *>(
                   QQmlProperty::read(face, QStringLiteral("model")).value<QObject *>())
                    : nullptr;
    }

    async::FakeClock clock;
    // Declared after the clock it refers to and before the scene, controller and notifier, so the
    // fake clock is the default for as long as those three live.
    async::ScopedDefaultClock useClock { clock };
    test_support::SceneWindows scene { 40 };
    test_support::FakeVideoController controller;
    // Owned by the notifier, which wraps this pointer in its unique_ptr: it must be declared
    // first, and nothing else may delete it.
    StubWindow *native = new StubWindow;
    FullScreenNotifier notifier { std::unique_ptr<NativeFullScreen>(native) };
};

TEST_F(PlayerRender, ControlsUnderTheWatermarkAnswerTapsAndKeys)
{
    auto window = show(true);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    KestraneControls *controls = controlsOf(*window);
    ASSERT_TRUE(controls);
    controls->restartHideTimer();
    EXPECT_FALSE(controls->hidden());
    clock.advance(40ms); // one poll of the position
    // 65 s is 1 min 5 s, and 754 s is 12 × 60 + 34.
    EXPECT_EQ(controls->positionText(), QStringLiteral("01:05 / 12:34"));
    test_support::SteppedAnimations::settle(40);
    QQuickItem *root = window->contentItem();
    for (const char *name : { "watermark", "skipBackButton", "playButton", "skipForwardButton",
             "positionText", "progressBar", "waveformButton", "fullScreenButton" })
        EXPECT_TRUE(test_support::SceneWindows::find(root, QString::fromLatin1(name))) << name;
    scene.shoot(*window, QStringLiteral("player-paused-watermark"));

    // The play button in the middle, under the watermark's text.
    QQuickItem *play = test_support::SceneWindows::find(root, QStringLiteral("playButton"));
    ASSERT_TRUE(play);
    // Mouse events take whole pixels in window coordinates, so the button's own centre is mapped
    // to the scene and rounded.
    const QPointF centre = play->mapToScene(QPointF(play->width() / 2, play->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(controller.calls.contains(QStringLiteral("play")))
        << controller.calls.join(u',').toStdString();

    // Drops the click's calls, so that the count below is the key's alone.
    controller.calls.clear();
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(controller.calls.size(), 1) << controller.calls.join(u',').toStdString();
    QTest::keyClick(window.get(), Qt::Key_F);
    EXPECT_TRUE(notifier.enabled());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(notifier.enabled());
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

// The pointer rests on the pause button while the clip plays, and the controls hide when their
// timer runs out: the button's tip goes with them instead of hanging over the picture.
TEST_F(PlayerRender, AButtonsTipGoesWhenTheControlsHideUnderThePointer)
{
    auto window = show(false);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    KestraneControls *controls = controlsOf(*window);
    ASSERT_TRUE(controls);
    controller.update([](VideoValue &v) { v.playing = true; });
    controls->restartHideTimer();
    test_support::SteppedAnimations::settle(40);
    QQuickItem *play
        = test_support::SceneWindows::find(window->contentItem(), QStringLiteral("playButton"));
    ASSERT_TRUE(play);
    // As on a desktop: the offscreen platform asks for no hover effects.
    play->setProperty("hoverEnabled", true);
    // ToolTip is an attached property: its name resolves only with the button's QML context.
    QQmlProperty tipShown(play, QStringLiteral("ToolTip.visible"), qmlContext(play));
    const QPoint centre
        = play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint();
    QTest::mouseMove(window.get(), centre);
    QTest::mouseMove(window.get(), centre + QPoint(2, 0));
    // This waits in real time while the fake clock stands still, so the hide timer cannot run out
    // before the tip shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tipShown.read().toBool(); }, 5000))
        << "the tip of the button under the pointer";
    EXPECT_EQ(QQmlProperty::read(play, QStringLiteral("ToolTip.text"), qmlContext(play)),
        QVariant(QStringLiteral("pause")));

    // The pointer is not moved again, so it still rests on the button when the controls hide.
    clock.advance(3s);
    ASSERT_TRUE(controls->hidden());
    test_support::SteppedAnimations::settle(40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tipShown.read().toBool(); }, 5000))
        << "a tip over hidden controls";
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST_F(PlayerRender, WithoutTheWatermarkOnlyThePictureAndControls)
{
    auto window = show(false);
    ASSERT_TRUE(window);
    // The frame around the player stays in the scene either way; this looks for the inner item
    // that the first test finds under the same name.
    EXPECT_FALSE(
        test_support::SceneWindows::find(window->contentItem(), QStringLiteral("watermark")));
    KestraneControls *controls = controlsOf(*window);
    ASSERT_TRUE(controls);
    controller.update([](VideoValue &v) { v.playing = true; });
    // The clock does not move after this, so the hide timer cannot run out before the picture is
    // taken.
    controls->restartHideTimer();
    scene.shoot(*window, QStringLiteral("player-playing"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

} // namespace
} // namespace kestrane::player
