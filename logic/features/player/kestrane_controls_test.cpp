/*
 * Checks how the playback controls skip, react to keys, show and hide, and write the position, all
 * without a real player, window or waiting. A test sets the fake controller's value, advances the
 * fake clock so that the controls poll it, acts on the controls, then reads the calls and seeks
 * the fake recorded. Time passes only through that clock, so delays can be checked to the
 * millisecond. Polling runs only while the controls are shown, so a test that depends on the
 * polled position has to show them first. The duration format is checked on its own at the end,
 * without the fixture.
 */
#include "features/player/full_screen_notifier.h"
#include "features/player/kestrane_controls.h"
#include "features/player/player_settings.h"
#include "features/player/testing/fake_video_controller.h"

#include "async/clock.h"

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;
using test_support::FakeVideoController;

// Keeps the window's state in a flag outside itself, because the notifier takes ownership of the
// stub and the test still has to read the flag. The flag must outlive the stub.
class ControlsWindowStub : public NativeFullScreen
{
public:
    explicit ControlsWindowStub(bool *state)
        : m_state(state)
    {
    }
    bool isFullScreen() const override { return *m_state; }
    void setFullScreen(bool on) override { *m_state = on; }

private:
    bool *m_state;
};

// Controls on a fake controller of a 60 s clip at 25 fps, started and shown.
class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest()
        : notifier(std::make_unique<ControlsWindowStub>(&windowFullScreen), &clock)
        , controls(&clock)
    {
        // The value is in place before a controller is handed to the controls in start(), so a
        // test can still change it in between.
        VideoValue value;
        value.initialised = true;
        value.duration = 60s;
        controller.set(value);
        controls.setFrameRate(25);
        controls.setFullScreen(&notifier);
    }

    // Gives the controls their segments and controller and shows them. Without segments, skips
    // while playing fall back to the fixed 800 ms jump. Some tests call it again in a loop to
    // start afresh.
    void start(QList<std::pair<double, double>> segments = {})
    {
        controls.setSpeechSegments(std::move(segments));
        controls.setController(&controller);
        // Setting a controller leaves the controls hidden and not polling; this call shows them,
        // which at() needs for its position check to hold.
        controls.restartHideTimer();
    }
    // The controller is at `position` and the controls have polled it (the longest frame period
    // here is 41 ms).
    void at(Milliseconds position, bool playing)
    {
        controller.update([&](VideoValue &v) {
            v.position = position;
            v.playing = playing;
        });
        // These 50 ms also count towards the two seconds after which shown controls hide.
        clock.advance(50ms);
        ASSERT_EQ(controls.position(), position);
        // Cleared last, so that the lists a test compares hold only what its own action caused.
        controller.calls.clear();
        controller.seeks.clear();
    }

    // The order matters: members are destroyed in reverse, so the controls go before the
    // controller, notifier and clock they were given pointers to, and the notifier goes before the
    // flag its stub writes.
    async::FakeClock clock;
    bool windowFullScreen = false;
    FullScreenNotifier notifier;
    FakeVideoController controller;
    KestraneControls controls;
};

TEST_F(ControlsTest, FrameStepsWhilePausedMoveOneRoundedFrame)
{
    struct Case {
        double fps;
        qint64 forward;
        qint64 back;
    };
    // A frame lasts 40 ms at 25 fps, 41.7 ms at 23.976 and 16.7 ms at 60, so the rounded steps are
    // 40, 42 and 17 ms.
    for (const Case &c :
        { Case { 25, 10040, 9960 }, Case { 23.976, 10042, 9958 }, Case { 60, 10017, 9983 } }) {
        SCOPED_TRACE(c.fps);
        controls.setFrameRate(c.fps);
        start();
        at(10s, false);
        controls.skipForward();
        EXPECT_EQ(controller.seeks, QList<Milliseconds> { Milliseconds(c.forward) });
        EXPECT_EQ(controls.position(), Milliseconds(c.forward)) << "named at once";
        // The step has already moved the position the controls name, so it is put back to 10 s
        // before stepping the other way.
        at(10s, false);
        controls.skipBack();
        EXPECT_EQ(controller.seeks, QList<Milliseconds> { Milliseconds(c.back) });
        at(10s, false);
        // Steps in a row, faster than the position is polled (a held key): each from the last.
        controls.skipForward();
        controls.skipForward();
        controls.skipBack();
        // At 23.976 fps the three seeks are 10042, 10084 and 10042. Each step adds or takes a
        // whole 42 ms, so two steps make 84 although two exact frames last about 83.4 ms.
        EXPECT_EQ(controller.seeks,
            (QList<Milliseconds> { Milliseconds(c.forward), Milliseconds(2 * c.forward - 10000),
                Milliseconds(c.forward) }));
        EXPECT_EQ(controls.position(), Milliseconds(c.forward));
    }
}

TEST_F(ControlsTest, SpeechSkipsWhilePlayingKeepTheGapOf800Milliseconds)
{
    // Speech starts 10000, 12000 and 20000 ms (fractions of a second dropped).
    const QList<std::pair<double, double>> segments { { 10.0, 11.5 }, { 12.5, 15.0 },
        { 20.7, 25.0 } };
    struct Case {
        qint64 position;
        qint64 forward;
        qint64 back;
    };
    // Forward takes the first start at least 800 ms ahead, or jumps 800 ms when there is none.
    // Back takes the second-last of the starts strictly before the position, or 0: from 12300
    // those are 10000 and 12000, giving 10000, while from 12000 only 10000 is earlier, giving 0.
    const Case cases[] = {
        { 12300, 20000, 10000 }, // in the second block: forward to the next, back to the one before
        { 11500, 20000, 0 }, // the next start only 500 ms ahead is passed over
        { 11100, 12000, 0 }, // the next start 900 ms ahead is taken
        { 12000, 20000, 0 }, // at a start exactly
        { 20500, 21300, 12000 }, // past the last start: 800 ms ahead
        { 300, 10000, 0 }, // near the beginning
        { 0, 10000, 0 },
    };
    start(segments);
    EXPECT_EQ(controls.speechStarts(), (QList<qint64> { 10000, 12000, 20000 }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        at(Milliseconds(c.position), true);
        controls.skipForward();
        // Counted from the case's own position, not from where the forward skip went: at 11500 the
        // forward target is 20000, from which back would give 10000, but 0 is expected.
        controls.skipBack();
        EXPECT_EQ(controller.seeks,
            (QList<Milliseconds> { Milliseconds(c.forward), Milliseconds(c.back) }));
    }
}

TEST_F(ControlsTest, WithoutSpeechAPlayingForwardSkipJumps800Milliseconds)
{
    start();
    at(5000ms, true);
    controls.skipForward();
    EXPECT_EQ(controller.seeks, QList<Milliseconds> { 5800ms });
}

TEST_F(ControlsTest, KeyTable)
{
    struct Case {
        int key;
        bool handled;
        QStringList calls;
        bool fullScreen;
    };
    // Pausing also seeks to the polled position, hence two calls for Space and K. Escape reports
    // false like the keys that do nothing here.
    const Case cases[] = {
        { Qt::Key_Space, true, { QStringLiteral("pause"), QStringLiteral("seek 10000") }, false },
        { Qt::Key_K, true, { QStringLiteral("pause"), QStringLiteral("seek 10000") }, false },
        { Qt::Key_J, true, { QStringLiteral("seek 0") }, false },
        { Qt::Key_Left, true, { QStringLiteral("seek 0") }, false },
        { Qt::Key_L, true, { QStringLiteral("seek 10800") }, false },
        { Qt::Key_Right, true, { QStringLiteral("seek 10800") }, false },
        { Qt::Key_F, true, {}, true },
        { Qt::Key_Escape, false, {}, false },
        { Qt::Key_A, false, {}, false },
        { Qt::Key_Up, false, {}, false },
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The F row leaves the switch on; turning it off first keeps each row independent of the
        // one before.
        notifier.setEnabled(false);
        at(10s, true);
        EXPECT_EQ(controls.handleKeyPress(c.key), c.handled);
        EXPECT_EQ(controller.calls, c.calls);
        EXPECT_EQ(notifier.enabled(), c.fullScreen);
    }
}

TEST_F(ControlsTest, AKeyOnHiddenControlsActsWhereThePlayerIsNow)
{
    // Speech starts at 10, 30 and 40 s. The controls hid at 39 s; the clip played on to 41.5 s.
    start({ { 10.0, 12.0 }, { 30.0, 35.0 }, { 40.0, 45.0 } });
    // A pause must hold the clip at 41.5 s; seeking to the last polled position would throw it
    // back to 39 s.
    const QStringList pauseThere { QStringLiteral("pause"), QStringLiteral("seek 41500") };
    struct Case {
        int key;
        QStringList calls;
    };
    // The positions are chosen to expose a stale one: from 39 s, forward would find the start at
    // 40 s and back would go to 10 s, instead of 42300 and 30000.
    const Case cases[] = {
        { Qt::Key_Space, pauseThere },
        { Qt::Key_K, pauseThere },
        { Qt::Key_L, { QStringLiteral("seek 42300") } }, // no start after 41.5 s: 800 ms on
        { Qt::Key_Right, { QStringLiteral("seek 42300") } },
        { Qt::Key_J, { QStringLiteral("seek 30000") } }, // the start before the block playing
        { Qt::Key_Left, { QStringLiteral("seek 30000") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A row that pauses leaves the controls shown with no time limit, so the hide timer is
        // started again for each row.
        controls.restartHideTimer();
        at(39s, true);
        clock.advance(2s);
        ASSERT_TRUE(controls.hidden());
        controller.update([](VideoValue &v) { v.position = 41500ms; });
        // While hidden nothing polls, so the controls still hold 39 s when the key arrives and
        // have to ask the controller.
        clock.advance(1s);
        EXPECT_TRUE(controls.handleKeyPress(c.key));
        EXPECT_EQ(controller.calls, c.calls);
        EXPECT_FALSE(controls.hidden());
    }
}

TEST_F(ControlsTest, EscapeTurnsTheSwitchOffAndLeavesTheWindowAlone)
{
    start();
    notifier.toggle();
    clock.flush();
    ASSERT_TRUE(windowFullScreen);
    EXPECT_FALSE(controls.handleKeyPress(Qt::Key_Escape));
    // Gives any window change queued by Escape its chance to arrive; otherwise the last check
    // could pass too early.
    clock.flush();
    EXPECT_FALSE(notifier.enabled());
    EXPECT_TRUE(windowFullScreen);
}

TEST_F(ControlsTest, PlayPausePausesOnThePolledFrameAndStaysShown)
{
    start();
    at(7000ms, true);
    // The picture has moved 13 ms past what the controls last read. The pause seeks back to 7000,
    // so the clip stops on the position they name.
    controller.update([](VideoValue &v) { v.position = 7013ms; }); // not polled yet
    controls.playPause();
    EXPECT_EQ(
        controller.calls, (QStringList { QStringLiteral("pause"), QStringLiteral("seek 7000") }));
    EXPECT_FALSE(controls.hidden());
    // Five times the hide delay: a pause stops the countdown rather than lengthening it.
    clock.advance(10s);
    EXPECT_FALSE(controls.hidden());

    controller.calls.clear();
    controls.playPause();
    EXPECT_EQ(controller.calls, QStringList { QStringLiteral("play") });
    clock.advance(2s);
    EXPECT_TRUE(controls.hidden());
}

TEST_F(ControlsTest, PlayOnAPlayerNotYetInitialisedInitialisesFirst)
{
    controller.update([](VideoValue &v) { v.initialised = false; });
    // Started only after the flag is cleared, so the controls meet a controller that is not ready
    // from the outset.
    start();
    controls.playPause();
    EXPECT_EQ(
        controller.calls, (QStringList { QStringLiteral("initialise"), QStringLiteral("play") }));
}

TEST_F(ControlsTest, HidesTwoSecondsAfterTheLastRestartAndPollsOnlyWhileShown)
{
    // start() is not used here, since it would show the controls and the hidden state at the
    // beginning could not be checked.
    controls.setController(&controller);
    EXPECT_TRUE(controls.hidden());
    EXPECT_FALSE(controls.positionTimerActive());
    controls.tapped(); // shows
    EXPECT_FALSE(controls.hidden());
    EXPECT_TRUE(controls.positionTimerActive());
    clock.advance(1500ms);
    controls.skipForward(); // restarts the hide timer
    // The skip came 1500 ms after the tap, so hiding moves from 2000 to 3500 ms; this stops at
    // 3499.
    clock.advance(1999ms);
    EXPECT_FALSE(controls.hidden());
    clock.advance(1ms);
    EXPECT_TRUE(controls.hidden());
    EXPECT_FALSE(controls.positionTimerActive());
    // Hidden: no wake-ups at all, and the position is not followed.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    controller.update([](VideoValue &v) { v.position = 30s; });
    clock.advance(1s);
    EXPECT_NE(controls.position(), 30s);

    controls.pointerEntered(); // a hover shows without a hide timer
    EXPECT_FALSE(controls.hidden());
    EXPECT_FALSE(controls.hideTimerActive());
    // One frame at 25 fps: polling takes up again when the controls are shown, and the first poll
    // catches up with the 30 s missed while hidden.
    clock.advance(40ms);
    EXPECT_EQ(controls.position(), 30s);
    controls.pointerExited();
    EXPECT_TRUE(controls.hidden());

    controls.tapped();
    controls.tapped(); // a tap while shown hides
    EXPECT_TRUE(controls.hidden());
}

TEST_F(ControlsTest, ADragKeepsTheControlsShownAndFadesTheMiddle)
{
    start();
    controls.dragStarted();
    EXPECT_EQ(controls.middleOpacity(), 0.0);
    EXPECT_EQ(controls.barOpacity(), 1.0);
    clock.advance(5s);
    EXPECT_FALSE(controls.hidden());
    // The two seconds count from the end of the drag, not from its start or from the last restart
    // before it.
    controls.dragEnded();
    EXPECT_EQ(controls.middleOpacity(), 1.0);
    clock.advance(2s);
    EXPECT_TRUE(controls.hidden());
    EXPECT_EQ(controls.middleOpacity(), 0.0);
    EXPECT_EQ(controls.barOpacity(), 0.0);
}

TEST_F(ControlsTest, PollingPeriodFollowsTheFrameRate)
{
    // 1000 / 23.976 is 41.7 and the period drops the fraction, whereas a frame step rounds the
    // same length up to 42 ms.
    controls.setFrameRate(23.976); // 41 ms
    start();
    controller.update([](VideoValue &v) { v.position = 3s; });
    clock.advance(40ms);
    EXPECT_EQ(controls.position(), 0ms);
    clock.advance(1ms);
    EXPECT_EQ(controls.position(), 3s);
}

TEST_F(ControlsTest, AFrameRateOfZeroOrLessNeitherPollsNorSteps)
{
    for (double fps : { 0.0, -25.0 }) {
        SCOPED_TRACE(fps);
        controls.setFrameRate(fps);
        start();
        // The controls are shown here, which would otherwise mean polling; a rate with no usable
        // frame length keeps the timer off.
        EXPECT_FALSE(controls.positionTimerActive());
        controller.calls.clear();
        controls.skipForward();
        controls.skipBack();
        EXPECT_TRUE(controller.calls.isEmpty());
    }
}

TEST_F(ControlsTest, PositionDisplay)
{
    start();
    struct Case {
        QString timeCode;
        bool showTimecode;
        qint64 position;
        qint64 duration;
        QString text;
    };
    // At 25 fps, 1040 ms is 26 frames, one second and one frame, so 10:00:00:00 becomes
    // 10:00:01:01. A time code that is absent, switched off or unreadable gives position and
    // duration instead, and each of these two writes hours only for itself.
    const Case cases[] = {
        { {}, true, 65000, 750000, QStringLiteral("01:05 / 12:30") },
        { {}, true, 0, 3723000, QStringLiteral("00:00 / 01:02:03") },
        { QStringLiteral("10:00:00:00"), false, 65000, 750000, QStringLiteral("01:05 / 12:30") },
        { QStringLiteral("10:00:00:00"), true, 1040, 750000, QStringLiteral("10:00:01:01") },
        { QStringLiteral("bad"), true, 65000, 750000, QStringLiteral("01:05 / 12:30") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        controller.update([&](VideoValue &v) { v.duration = Milliseconds(c.duration); });
        controls.setTimeCode(c.timeCode);
        controls.setShowTimecode(c.showTimecode);
        // Comes after the other settings because its poll is what brings in the new position.
        at(Milliseconds(c.position), false);
        EXPECT_EQ(controls.positionText(), c.text);
    }
}

TEST_F(ControlsTest, ATapOnThePositionFlipsTheSetting)
{
    start();
    QList<bool> written;
    QObject::connect(&controls, &KestraneControls::showTimecodeToggled,
        [&](bool show) { written.append(show); });
    controls.positionTapped();
    controls.positionTapped();
    // The display starts switched on, so the first tap gives false. The second gives true, which
    // shows that the controls keep the flipped value themselves when no settings are attached.
    EXPECT_EQ(written, (QList<bool> { false, true }));
}

TEST_F(ControlsTest, TheDisplayReadsWritesAndFollowsTheStoredSetting)
{
    // The stored setting, off, and what was written to it.
    bool stored = false;
    QList<bool> writes;
    state::ChangeNotifier storedChanges;
    // The settings reach the store through a reader, a writer and a notifier. The lambdas capture
    // locals by reference, so those locals are declared first and outlive the settings.
    PlayerSettings settings({ [&] { return stored; },
        [&](bool show) {
            stored = show;
            writes.append(show);
        },
        &storedChanges });
    KestraneControls other(&clock);
    other.setTimeCode(QStringLiteral("10:00:00:00"));
    other.setSettings(&settings);
    controls.setTimeCode(QStringLiteral("10:00:00:00"));
    controls.setSettings(&settings);
    start();
    at(1040ms, false);
    EXPECT_FALSE(controls.showTimecode()) << "read from the settings";
    EXPECT_EQ(controls.positionText(), QStringLiteral("00:01 / 01:00"));

    controls.positionTapped();
    EXPECT_EQ(writes, QList<bool> { true });
    EXPECT_EQ(controls.positionText(), QStringLiteral("10:00:01:01"));
    // The writer above does not notify storedChanges, so the news reaches the other player through
    // the shared settings object.
    EXPECT_TRUE(other.showTimecode()) << "another player follows at once";

    // Stored elsewhere (another user's settings loaded): every player follows.
    stored = false;
    // The flag was changed behind the settings' back, so nothing is re-read until the listeners
    // are told.
    storedChanges.notifyListeners();
    EXPECT_FALSE(controls.showTimecode());
    EXPECT_FALSE(other.showTimecode());
    other.positionTapped();
    // Only taps write: following the outside change added no entry, and the second true comes from
    // flipping the false just loaded.
    EXPECT_EQ(writes, (QList<bool> { true, true }));
    EXPECT_TRUE(controls.showTimecode());
}

TEST(FormatDuration, WritesHoursOnlyWhenThereAreAny)
{
    // Fractions of a second are dropped, not rounded: 65.999 s stays 01:05. Hours appear from
    // exactly 3600000 ms and do not wrap at a day, so 108000000 ms reads 30:00:00.
    EXPECT_EQ(formatDuration(Milliseconds(65999)), QStringLiteral("01:05"));
    EXPECT_EQ(formatDuration(Milliseconds(3599000)), QStringLiteral("59:59"));
    EXPECT_EQ(formatDuration(Milliseconds(3600000)), QStringLiteral("01:00:00"));
    EXPECT_EQ(formatDuration(Milliseconds(36000000 * 3)), QStringLiteral("30:00:00"));
}

} // namespace
} // namespace kestrane::player
