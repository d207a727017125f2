/*
 * Checks that a coroutine waiting on a fake clock resumes when its delay has passed, and that
 * destroying it cancels the wait. Both helper coroutines set a flag after the wait, so the flag
 * tells whether they were resumed.
 */
#include "async/clock_wait.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <coroutine>
#include <exception>

using kestrane::async::ClockWait;
using kestrane::async::Duration;
using kestrane::async::FakeClock;
using namespace std::chrono_literals;

namespace
{

QCoro::Task<> waitThenMark(FakeClock &clock, Duration delay, bool &done)
{
    co_await ClockWait(clock, delay);
    done = true;
}

// A coroutine frame the test owns and may destroy while it waits.
struct OwnedFrame {
    struct promise_type {
        OwnedFrame get_return_object()
        {
            return { std::coroutine_handle<promise_type>::from_promise(*this) };
        }
        // The body starts at once and runs to its co_await, so the timer is already pending when
        // the call returns.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Keeps the frame alive after the body ends, so the handle stays valid until its owner
        // destroys it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

OwnedFrame ownedWaitThenMark(FakeClock &clock, Duration delay, bool &done)
{
    co_await ClockWait(clock, delay);
    done = true;
}

} // namespace

TEST(ClockWait, ResumesWhenTheDelayHasPassedOnTheClock)
{
    FakeClock clock;
    bool done = false;
    QCoro::Task<> task = waitThenMark(clock, 500ms, done);
    // 499 ms is one short of the delay; the next 1 ms completes it.
    clock.advance(499ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(ClockWait, AZeroDelayResumesAtTheNextTurnNotAtOnce)
{
    FakeClock clock;
    bool done = false;
    QCoro::Task<> task = waitThenMark(clock, 0ms, done);
    EXPECT_FALSE(done);
    clock.flush();
    EXPECT_TRUE(done);
}

TEST(ClockWait, ACoroutineDestroyedWhileWaitingCancelsItsTimer)
{
    FakeClock clock;
    bool done = false;
    OwnedFrame frame = ownedWaitThenMark(clock, 1s, done);
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    // Destroys the awaiter inside the frame and with it the timer handle.
    frame.handle.destroy();
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    clock.advance(2s);
    EXPECT_FALSE(done);
}
