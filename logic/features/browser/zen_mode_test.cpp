// The zen-mode switch and its timer on the fake clock, and the region that drives it from the
// pointer, with real input events sent to a window.

#include "features/browser/zen_mode.h"

#include "async/clock.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace kestrane::browser
{
namespace
{

using namespace std::chrono_literals;

TEST(ZenMode, EnableAndDisableNotifyOnlyOnAChange)
{
    async::FakeClock clock;
    ZenMode zen(&clock);
    QSignalSpy changes(&zen, &ZenMode::changed);
    EXPECT_FALSE(zen.isEnabled());
    zen.disable(); // already off
    EXPECT_EQ(changes.count(), 0);
    zen.enable();
    zen.enable();
    EXPECT_TRUE(zen.isEnabled());
    EXPECT_EQ(changes.count(), 1);
    zen.disable();
    zen.disable();
    EXPECT_FALSE(zen.isEnabled());
    EXPECT_EQ(changes.count(), 2);
}

TEST(ZenMode, TheTimerEnablesTwoSecondsAfterTheLastCall)
{
    async::FakeClock clock;
    ZenMode zen(&clock);
    zen.enable();
    QSignalSpy changes(&zen, &ZenMode::changed);

    zen.disableWithTimer();
    EXPECT_FALSE(zen.isEnabled());
    EXPECT_TRUE(zen.timerPending());
    clock.advance(1500ms);
    zen.disableWithTimer(); // replaces the first timer
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    clock.advance(1999ms); // 3.499 s after the first call: the first timer would have run
    EXPECT_FALSE(zen.isEnabled());
    clock.advance(1ms);
    EXPECT_TRUE(zen.isEnabled());
    EXPECT_FALSE(zen.timerPending());
    EXPECT_EQ(changes.count(), 2); // off once, on once
}

TEST(ZenMode, ATimerStartedWhileOffStillEnablesAndDisposeCancelsIt)
{
    async::FakeClock clock;
    ZenMode zen(&clock);
    zen.disableWithTimer(); // off already: no change now
    clock.advance(2s);
    EXPECT_TRUE(zen.isEnabled());

    zen.disableWithTimer();
    zen.dispose();
    clock.advance(10s);
    EXPECT_FALSE(zen.isEnabled());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

// The region over a button: hover, leave, press and vertical drags drive the switch while the
// button still gets its clicks.
class ZenModeRegionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test_support::SteppedAnimations::install(
            test_support::SteppedAnimations::Renderer::SoftwareWhenOffscreen);
    }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    void SetUp() override
    {
        window = scene.show(QSize(400, 400), QStringLiteral(R"(
property ZenMode zen
property int clicks: 0
ZenModeRegion {
    objectName: "region"
    x: 50; y: 50; width: 300; height: 300
    zenMode: window.zen
    Flickable {
        anchors.fill: parent
        contentHeight: 1000
        Button { objectName: "button"; width: 100; height: 40; onClicked: window.clicks++ }
    }
}
)"),
            { { QStringLiteral("zen"), QVariant::fromValue(&zen) } });
        ASSERT_TRUE(window);
        test_support::SteppedAnimations::settle(3);
    }

    void move(QPoint to)
    {
        QTest::mouseMove(window.get(), to);
        QCoreApplication::processEvents();
    }

    async::FakeClock clock;
    async::ScopedDefaultClock useClock { clock };
    ZenMode zen { &clock };
    test_support::SceneWindows scene { 3 };
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(ZenModeRegionTest, TheFirstFrameStartsTheTimer)
{
    EXPECT_FALSE(zen.isEnabled());
    EXPECT_TRUE(zen.timerPending());
    clock.advance(2s);
    EXPECT_TRUE(zen.isEnabled());
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST_F(ZenModeRegionTest, HoverDisablesLeavingEnablesAndARestingPointerLosesTheLabels)
{
    clock.advance(2s);
    ASSERT_TRUE(zen.isEnabled());
    move(QPoint(10, 10)); // outside
    EXPECT_TRUE(zen.isEnabled());
    move(QPoint(200, 200)); // enters
    EXPECT_FALSE(zen.isEnabled());
    zen.enable();
    move(QPoint(210, 205)); // moves inside
    EXPECT_FALSE(zen.isEnabled());
    move(QPoint(380, 380)); // leaves
    EXPECT_TRUE(zen.isEnabled());

    // A press inside starts the timer; the pointer then rests.
    move(QPoint(200, 200));
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(zen.isEnabled());
    EXPECT_TRUE(zen.timerPending());
    clock.advance(2s);
    EXPECT_TRUE(zen.isEnabled());
}

TEST_F(ZenModeRegionTest, PressesReachTheChildAndVerticalDragsRestartTheTimer)
{
    QQuickItem *button = test_support::SceneWindows::find(window->contentItem(), u"button"_qs);
    ASSERT_TRUE(button);
    const QPoint centre = button->mapToScene(QPointF(50, 20)).toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(window->property("clicks").toInt(), 1);

    clock.advance(2s);
    ASSERT_TRUE(zen.isEnabled());
    // A vertical drag: the timer is restarted with every update, so it runs out 2 s after the
    // last one.
    QPoint at(200, 300);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 6; ++i) {
        clock.advance(1s);
        at.ry() -= 20;
        move(at);
        EXPECT_FALSE(zen.isEnabled()) << "update " << i;
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at);
    clock.advance(1999ms);
    EXPECT_FALSE(zen.isEnabled());
    clock.advance(1ms);
    EXPECT_TRUE(zen.isEnabled());
}

} // namespace
} // namespace kestrane::browser
