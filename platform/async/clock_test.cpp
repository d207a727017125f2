/*
 * Checks the fake clock, the system clock, the replaceable default clock and the time point
 * conversions. The fake clock tests register timers, move time by hand and compare what the
 * callbacks recorded, so order and firing time are checked together. The system clock test runs a
 * real event loop until a timer quits it. Dropping a handle cancels its timer, so the tests keep
 * handles in local variables for as long as the timers should live.
 */
#include "async/clock.h"
#include "async/testing/recorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using kestrane::async::Clock;
using kestrane::async::FakeClock;
using kestrane::async::SystemClock;
using kestrane::async::TimerHandle;

namespace
{

// Milliseconds of fake time since the clock was made.
struct FakeTimeline {
    FakeClock clock;
    // Initialised from clock, so it has to stay declared after it.
    kestrane::async::MonotonicTime start = clock.monotonicNow();
    std::vector<std::string> log;

    std::function<void()> note(std::string what)
    {
        // Captures this, so the timeline must not move or go away while its timers can still run.
        return [this, what] {
            // The time is read when the callback runs, not when note() is called.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                clock.monotonicNow() - start);
            log.push_back(what + "@" + std::to_string(ms.count()));
        };
    }
};

} // namespace

TEST(FakeClock, FiresDueTimersInOrderWithTheirOwnTime)
{
    FakeTimeline t;
    TimerHandle late = t.clock.singleShot(300ms, t.note("late"));
    TimerHandle first = t.clock.singleShot(100ms, t.note("first"));
    TimerHandle tieA = t.clock.singleShot(200ms, t.note("tieA"));
    // Due together with tieA, so the expected log shows that ties run in the order of
    // registration.
    TimerHandle tieB = t.clock.singleShot(200ms, t.note("tieB"));
    // Due 1 ms after the first advance ends, while late is due exactly at its end and does fire.
    TimerHandle beyond = t.clock.singleShot(301ms, t.note("beyond"));

    t.clock.advance(300ms);
    EXPECT_EQ(
        t.log, (std::vector<std::string> { "first@100", "tieA@200", "tieB@200", "late@300" }));
    EXPECT_TRUE(beyond.isActive());
    EXPECT_FALSE(first.isActive());
    EXPECT_EQ(t.clock.pendingTimerCount(), 1);

    t.clock.advance(1ms);
    EXPECT_EQ(t.log.back(), "beyond@301");
}

TEST(FakeClock, WallTimeMovesWithMonotonicTime)
{
    FakeClock clock;
    const auto wallStart = clock.now();
    {
        kestrane::async::TimePoint seen;
        // The callback sees its own due time, 1500 ms, although the advance goes on to 2 s.
        TimerHandle timer = clock.singleShot(1500ms, [&] { seen = clock.now(); });
        clock.advance(2s);
        EXPECT_EQ(seen - wallStart, 1500ms);
        EXPECT_EQ(clock.now() - wallStart, 2s);
    }
    // The default start is 2024-05-03 14:22:01.123456 local time.
    EXPECT_EQ(kestrane::async::toLocalDateTime(wallStart).toString(
                  QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
        QStringLiteral("2024-05-03 14:22:01.123"));
    // The text above stops at milliseconds, so the remainder of the microsecond count checks the
    // last three digits.
    EXPECT_EQ(wallStart.time_since_epoch().count() % 1000, 456);
}

TEST(FakeClock, TimersMadeByCallbacksJoinTheSameAdvance)
{
    FakeTimeline t;
    // These handles live outside the callback, because a handle local to it would cancel its timer
    // on return.
    TimerHandle chained;
    TimerHandle outside;
    TimerHandle starter = t.clock.singleShot(100ms, [&] {
        t.note("starter")();
        // Due at 100 + 50 = 150, within the advance to 200; the next one is due at 100 + 500 = 600
        // and stays pending.
        chained = t.clock.singleShot(50ms, t.note("chained"));
        outside = t.clock.singleShot(500ms, t.note("outside"));
    });
    t.clock.advance(200ms);
    EXPECT_EQ(t.log, (std::vector<std::string> { "starter@100", "chained@150" }));
    EXPECT_TRUE(outside.isActive());
}

TEST(FakeClock, PeriodicTimerCancelledFromItsOwnCallback)
{
    FakeTimeline t;
    TimerHandle periodic;
    int runs = 0;
    // The callback uses the handle by reference, which works because it first runs in advance(),
    // after the assignment.
    periodic = t.clock.periodic(100ms, [&] {
        t.note("tick")();
        // The third run, at 300 ms, cancels the timer, so the remaining 700 ms of the advance add
        // no ticks.
        if (++runs == 3)
            periodic.cancel();
    });
    t.clock.advance(1s);
    EXPECT_EQ(t.log, (std::vector<std::string> { "tick@100", "tick@200", "tick@300" }));
    EXPECT_FALSE(periodic.isActive());
    EXPECT_EQ(t.clock.pendingTimerCount(), 0);
}

TEST(FakeClock, DroppingOrReplacingTheHandleCancels)
{
    FakeTimeline t;
    {
        TimerHandle dropped = t.clock.singleShot(10ms, t.note("dropped"));
    }
    TimerHandle replaced = t.clock.singleShot(10ms, t.note("replaced"));
    // Assigning over the handle cancels the 10 ms timer it held, so only the 20 ms one is logged.
    replaced = t.clock.singleShot(20ms, t.note("replacement"));
    t.clock.advance(1s);
    EXPECT_EQ(t.log, (std::vector<std::string> { "replacement@20" }));
}

TEST(FakeClock, ZeroDelayWaitsForTheNextAdvance)
{
    FakeTimeline t;
    TimerHandle zero = t.clock.singleShot(0ms, t.note("zero"));
    EXPECT_TRUE(t.log.empty());
    // Runs what is already due without moving time, hence the 0 in the log.
    t.clock.flush();
    EXPECT_EQ(t.log, (std::vector<std::string> { "zero@0" }));
}

TEST(FakeClock, ThrowingCallbackIsReportedAndLaterTimersStillRun)
{
    kestrane::test_support::UncaughtErrors errors;
    FakeTimeline t;
    TimerHandle bad = t.clock.singleShot(10ms, [] { throw std::runtime_error("timer failed"); });
    TimerHandle good = t.clock.singleShot(20ms, t.note("good"));
    // The exception must not leave advance(), or the timer at 20 ms would never run.
    t.clock.advance(30ms);
    EXPECT_EQ(errors.texts(), (std::vector<std::string> { "timer failed" }));
    EXPECT_EQ(t.log, (std::vector<std::string> { "good@20" }));
}

TEST(FakeClock, HandlesOutliveTheClock)
{
    TimerHandle handle;
    {
        FakeClock clock;
        handle = clock.singleShot(10ms, [] {});
    }
    EXPECT_FALSE(handle.isActive());
    // Cancelling after the clock is gone must do nothing.
    handle.cancel();
}

TEST(DefaultClock, ScopedReplacementAndRestore)
{
    Clock *before = &kestrane::async::defaultClock();
    {
        FakeClock fake;
        // Declared after fake, so it is destroyed first and the default clock is restored while
        // fake still exists.
        kestrane::async::ScopedDefaultClock scope(fake);
        EXPECT_EQ(&kestrane::async::defaultClock(), &fake);
    }
    EXPECT_EQ(&kestrane::async::defaultClock(), before);
    EXPECT_NE(dynamic_cast<SystemClock *>(before), nullptr);
}

TEST(SystemClock, ZeroDelayTimerRunsOnTheEventLoopAndMayCancelOthers)
{
    SystemClock clock;
    QEventLoop loop;
    std::vector<std::string> log;
    TimerHandle second;
    // Held through a pointer so that the callback can destroy the handle itself with reset().
    auto first = std::make_unique<TimerHandle>();
    *first = clock.singleShot(0ms, [&] {
        log.push_back("first");
        second.cancel();
        first.reset(); // drops its own handle while running
        // Quitting through another timer gives the loop a further turn, in which a second timer
        // that was not cancelled could still show up.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    second = clock.singleShot(0ms, [&] { log.push_back("second"); });
    EXPECT_TRUE(log.empty()); // never synchronous
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // only a guard against a hang
    loop.exec();
    EXPECT_EQ(log, (std::vector<std::string> { "first" }));
}

TEST(TimePointConversion, KeepsMicrosecondsAndRoundsDownBeforeTheEpoch)
{
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(1714745321123, Qt::UTC);
    const auto tp = kestrane::async::toTimePoint(dt, 456);
    EXPECT_EQ(tp.time_since_epoch().count(), 1714745321123456);
    EXPECT_EQ(kestrane::async::toLocalDateTime(tp).toMSecsSinceEpoch(), 1714745321123);
    const auto before = kestrane::async::TimePoint(std::chrono::microseconds(-1));
    // One microsecond before the epoch is -0.001 ms, which rounds down to -1; cutting towards zero
    // would give 0.
    EXPECT_EQ(kestrane::async::toLocalDateTime(before).toMSecsSinceEpoch(), -1);
}
