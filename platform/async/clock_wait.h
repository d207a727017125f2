#pragma once
// Waiting inside a coroutine for time to pass on a Clock.
//
//     co_await async::ClockWait(clock, 500ms);
//
// The awaiting coroutine is resumed from the clock's timer, so a test moves it on with
// FakeClock::advance(). A zero delay still suspends and resumes at the clock's next turn, never
// synchronously. The timer belongs to the awaiter, which lives in the awaiting coroutine's frame:
// a coroutine destroyed while it waits cancels its timer and is never resumed.

#include "async/clock.h"

#include <coroutine>

namespace kestrane::async
{

class ClockWait
{
public:
    ClockWait(Clock &clock, Duration delay)
        : m_clock(clock)
        , m_delay(delay)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_timer = m_clock.singleShot(m_delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }

private:
    Clock &m_clock;
    Duration m_delay;
    TimerHandle m_timer;
};

} // namespace kestrane::async
