/*
 * Drives the notifier with a fake clock and a stub window whose state lives in the fixture, so a
 * test can play the user by writing to it directly. Window changes wait in the clock until it is
 * flushed, which lets the tests look at the moment between a toggle and its effect. The last test
 * uses the real window adapter instead.
 */
#include "features/player/full_screen_notifier.h"

#include "async/clock.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

// The window's native full screen, with a count of the switches the notifier made.
class WindowStub : public NativeFullScreen
{
public:
    WindowStub(bool *state, int *switches)
        : m_state(state)
        , m_switches(switches)
    {
    }
    bool isFullScreen() const override { return *m_state; }
    void setFullScreen(bool on) override
    {
        // Counts real changes only: asking for the state the window already has leaves the counter
        // alone.
        if (on != *m_state)
            ++*m_switches;
        *m_state = on;
    }

private:
    bool *m_state;
    int *m_switches;
};

class FullScreenTest : public ::testing::Test
{
protected:
    FullScreenTest()
        : notifier(std::make_unique<WindowStub>(&window, &switches), &clock)
    {
        QObject::connect(&notifier, &state::ChangeNotifier::changed, [this] { ++notified; });
    }

    // The notifier holds pointers to the clock and, through the stub, to the window state and
    // counter, so these are declared before it and outlive it.
    async::FakeClock clock;
    bool window = false;
    int switches = 0;
    int notified = 0;
    FullScreenNotifier notifier;
};

TEST_F(FullScreenTest, ToggleFollowsTheTableOfWindowStates)
{
    struct Case {
        const char *name;
        bool enabled;
        bool window;
        bool wasFullScreen;
        // afterwards
        bool enabledAfter;
        bool windowAfter;
        bool wasFullScreenAfter;
    };
    const Case cases[] = {
        { "off, window normal", false, false, false, true, true, false },
        { "on, window switched by the application", true, true, false, false, false, false },
        { "off, window put in full screen by the user", false, true, false, true, true, true },
        { "on, window was full screen", true, true, true, false, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reach the state "before" through the notifier's own steps.
        FullScreenNotifier n(std::make_unique<WindowStub>(&window, &switches), &clock);
        // For "on, window was full screen" the window is full before the first toggle, which sets
        // the flag. For "on, window switched by the application" it starts normal, and the flush
        // makes it full with the flag still clear.
        window = c.window && c.wasFullScreen; // the user's own full screen
        if (c.enabled) {
            n.toggle();
            clock.flush();
        }
        // Matters for the case where the user fills the window while the switch is off: no toggle
        // has seen it yet, so the flag is still false here.
        window = c.window;
        ASSERT_EQ(n.windowWasFullScreen(), c.wasFullScreen);
        ASSERT_EQ(n.enabled(), c.enabled);

        n.toggle();
        EXPECT_EQ(window, c.window) << "the window changes only after the next frame";
        clock.flush();
        EXPECT_EQ(n.enabled(), c.enabledAfter);
        EXPECT_EQ(window, c.windowAfter);
        EXPECT_EQ(n.windowWasFullScreen(), c.wasFullScreenAfter);
    }
}

TEST_F(FullScreenTest, TheUsersOwnFullScreenSurvivesTheModeGoingOnAndOff)
{
    window = true;
    notifier.toggle();
    clock.flush();
    notifier.toggle();
    clock.flush();
    EXPECT_FALSE(notifier.enabled());
    EXPECT_TRUE(window);
    // The flag blocks the change in both directions, so the stub is never asked to switch.
    EXPECT_EQ(switches, 0);
}

TEST_F(FullScreenTest, ToggleNotifiesTwiceAndSettingTheSameValueNobody)
{
    notifier.setEnabled(false);
    EXPECT_EQ(notified, 0);
    notifier.toggle();
    // One notification comes from the flip and one from the end of toggle(); neither waits for the
    // clock.
    EXPECT_EQ(notified, 2);
    notifier.setEnabled(true);
    EXPECT_EQ(notified, 2);
    notifier.setEnabled(false);
    EXPECT_EQ(notified, 3);
}

TEST_F(FullScreenTest, SettingEnabledNeverSwitchesTheWindow)
{
    notifier.setEnabled(true);
    clock.flush();
    EXPECT_FALSE(window);
    // The window is already normal, so switching off defers nothing; the next toggle finds it
    // differing from the switch and does.
    notifier.toggle(); // off
    notifier.toggle(); // on again
    clock.flush();
    window = true;
    notifier.setEnabled(false);
    clock.flush();
    EXPECT_TRUE(window);
}

TEST_F(FullScreenTest, TwoQuickTogglesLeaveTheWindowAsTheSwitchIs)
{
    notifier.toggle(); // on: the window is to follow after the frame
    notifier.toggle(); // off before that frame
    clock.flush();
    EXPECT_FALSE(notifier.enabled());
    EXPECT_FALSE(window);
    // The change deferred by the first toggle still runs, but it reads the switch as off and asks
    // a normal window to be normal.
    EXPECT_EQ(switches, 0);

    notifier.toggle();
    clock.flush();
    notifier.toggle();
    notifier.toggle();
    clock.flush();
    EXPECT_TRUE(notifier.enabled());
    EXPECT_TRUE(window);
}

TEST_F(FullScreenTest, DisposeDropsAPendingWindowChange)
{
    notifier.toggle();
    notifier.dispose();
    clock.flush();
    EXPECT_FALSE(window);
}

TEST(WindowFullScreen, FollowsTheWindowsFullScreenState)
{
    // Passed in explicitly, because a window that is not shown would be missed by the search for a
    // visible one.
    QWindow window;
    WindowFullScreen native(&window);
    EXPECT_FALSE(native.isFullScreen());
    native.setFullScreen(true);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(native.isFullScreen());
    native.setFullScreen(false);
    EXPECT_FALSE(native.isFullScreen());
}

} // namespace
} // namespace kestrane::player
