#pragma once
// The clock every timer of the logic goes through.
//
// Code that waits (stream operators, the log file's idle close, retries) never creates a QTimer
// itself: it asks a Clock for a timer. Production code uses the process-wide default clock, a
// SystemClock over QTimer and QDeadlineTimer; tests install a FakeClock and move time forward with
// advance(), so nothing ever sleeps.
//
// Timers are owned by their TimerHandle: destroying or reassigning the handle cancels the timer.
// A callback may cancel its own timer, start new ones or destroy the object that holds the handle.
// An exception that leaves a timer callback goes to the uncaught-error handler (uncaught_error.h).

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrane::async
{

// Wall-clock time with microseconds (since 1970-01-01T00:00:00Z).
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
// Monotonic time for measuring intervals; only differences are meaningful.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;
// Timer delays and intervals.
using Duration = std::chrono::milliseconds;

// Conversions between TimePoint and QDateTime (which keeps milliseconds only).
TimePoint toTimePoint(const QDateTime &dateTime, int extraMicroseconds = 0);
QDateTime toLocalDateTime(TimePoint time);

namespace detail
{
class TimerControl
{
public:
    virtual ~TimerControl() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
} // namespace detail

// Owns one timer. Move-only; cancels the timer when destroyed or assigned over.
class [[nodiscard]] TimerHandle
{
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerControl> control);
    TimerHandle(TimerHandle &&other) noexcept;
    TimerHandle &operator=(TimerHandle &&other) noexcept;
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;
    ~TimerHandle();

    // Stops the timer; its callback will not run again. Safe to call repeatedly and from inside
    // the timer's own callback.
    void cancel();
    // True while the timer may still fire: a single-shot timer until it fired, a periodic one
    // until cancelled.
    bool isActive() const;

private:
    std::shared_ptr<detail::TimerControl> m_control;
};

class Clock
{
public:
    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    virtual MonotonicTime monotonicNow() const = 0;

    // Runs callback once, delay from now. A delay of zero runs it at the next turn of the event
    // loop (SystemClock) or at the next advance() (FakeClock), never synchronously.
    virtual TimerHandle singleShot(Duration delay, std::function<void()> callback) = 0;
    // Runs callback every interval (at least 1 ms) until the handle cancels it.
    virtual TimerHandle periodic(Duration interval, std::function<void()> callback) = 0;
};

// The real clock: system time, QDeadlineTimer for monotonic time, QTimer for timers. Timers run
// on the event loop of the thread that created them.
class SystemClock final : public Clock
{
public:
    TimePoint now() const override;
    MonotonicTime monotonicNow() const override;
    TimerHandle singleShot(Duration delay, std::function<void()> callback) override;
    TimerHandle periodic(Duration interval, std::function<void()> callback) override;
};

// A clock for tests. Time stands still until advance() moves it; advance() runs every timer that
// becomes due on the way, in the order of their due times (timers due at the same time in the
// order they were scheduled), with now() set to each timer's due time while it runs. Timers that
// callbacks create are part of the same advance when they fall due before its end.
class FakeClock final : public Clock
{
public:
    // The default start is 2024-05-03 14:22:01.123456 local time.
    FakeClock();
    explicit FakeClock(TimePoint start);
    ~FakeClock() override;

    TimePoint now() const override { return m_now; }
    MonotonicTime monotonicNow() const override { return m_monotonic; }
    TimerHandle singleShot(Duration delay, std::function<void()> callback) override;
    TimerHandle periodic(Duration interval, std::function<void()> callback) override;

    // Moves time forward by duration (microsecond precision), firing due timers on the way.
    void advance(std::chrono::microseconds duration);
    // Fires timers that are due now (for example zero-delay ones) without moving time.
    void flush() { advance(std::chrono::microseconds(0)); }
    // Number of timers that may still fire.
    int pendingTimerCount() const;

    struct FakeTimer;

private:
    std::shared_ptr<FakeTimer> nextDue(MonotonicTime limit);
    TimerHandle schedule(Duration delay, Duration interval, std::function<void()> callback);

    TimePoint m_now;
    MonotonicTime m_monotonic;
    std::uint64_t m_sequence = 0;
    std::vector<std::shared_ptr<FakeTimer>> m_timers;
};

// The process-wide default clock: the installed one, else a SystemClock.
Clock &defaultClock();
// Installs clock as the default (the caller keeps ownership); nullptr restores the SystemClock.
void setDefaultClock(Clock *clock);

// Installs a clock as the default for the lifetime of this object (tests).
class ScopedDefaultClock
{
public:
    explicit ScopedDefaultClock(Clock &clock);
    ~ScopedDefaultClock();
    ScopedDefaultClock(const ScopedDefaultClock &) = delete;
    ScopedDefaultClock &operator=(const ScopedDefaultClock &) = delete;

private:
    Clock *m_previous;
};

} // namespace kestrane::async
