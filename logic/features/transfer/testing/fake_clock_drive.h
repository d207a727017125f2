#pragma once
// For the transfer tests against the local stack, whose workers run their timers on a fake clock
// while their calls go to real servers: the clock is moved on while the event loop runs.

#include "async/clock.h"
#include "async/testing/run_to_end.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrane::test_support
{

// Lets the event loop run while the fake clock goes on at about five times the pace of the wall
// clock, until done holds; false when the clock passed limit first (or two minutes of the wall
// clock went by).
inline bool driveFakeClock(async::FakeClock &clock, const std::function<bool()> &done,
    std::optional<async::Duration> limit = std::nullopt)
{
    const std::optional<async::MonotonicTime> end
        = limit ? std::optional<async::MonotonicTime>(clock.monotonicNow() + *limit) : std::nullopt;
    const QDeadlineTimer wall(std::chrono::minutes(2));
    while (!done()) {
        if ((end && clock.monotonicNow() >= *end) || wall.hasExpired())
            return done();
        processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        clock.advance(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace kestrane::test_support
