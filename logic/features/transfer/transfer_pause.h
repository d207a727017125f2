#pragma once
// co_await pause(clock, delay): resumes the coroutine delay later on clock (a fake clock's
// advance() resumes it); a delay of 0 or less does not suspend. Destroying the suspended
// coroutine cancels the timer.

#include "async/clock.h"

#include <coroutine>

namespace kestrane::transfer
{

class [[nodiscard]] Pause
{
public:
    Pause(async::Clock &clock, async::Duration delay)
        : m_clock(clock)
        , m_delay(delay)
    {
    }
    bool await_ready() const noexcept { return m_delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_timer = m_clock.singleShot(m_delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }

private:
    async::Clock &m_clock;
    async::Duration m_delay;
    async::TimerHandle m_timer;
};

inline Pause pause(async::Clock &clock, async::Duration delay)
{
    return Pause(clock, delay);
}

} // namespace kestrane::transfer
