/*
 * Provides real and simulated timers behind one Clock interface, plus the process-wide choice
 * between them. A real timer is registered with a per-thread QObject that receives Qt's timer
 * events and finds the timer by its id; a simulated one waits in a list until advance() reaches
 * its due time. In both, the handle and the clock's side meet in a shared control object whose
 * `finished` flag decides whether the callback may still run. That flag is set before a
 * single-shot callback starts, so the callback can cancel or replace its own handle.
 */
#include "async/clock.h"

#include "async/uncaught_error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unordered_map>

namespace kestrane::async
{

TimePoint toTimePoint(const QDateTime &dateTime, int extraMicroseconds)
{
    return TimePoint(
        std::chrono::microseconds(dateTime.toMSecsSinceEpoch() * 1000 + extraMicroseconds));
}

QDateTime toLocalDateTime(TimePoint time)
{
    const qint64 micros = time.time_since_epoch().count();
    // Integer division rounds towards zero, which before 1970 means a later time. For -1500
    // microseconds it gives -1 with remainder -500, and the step down makes it -2.
    qint64 millis = micros / 1000;
    if (micros % 1000 < 0)
        --millis;
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

// --- TimerHandle ---------------------------------------------------------------------------------

TimerHandle::TimerHandle(std::shared_ptr<detail::TimerControl> control)
    : m_control(std::move(control))
{
}

TimerHandle::TimerHandle(TimerHandle &&other) noexcept
    : m_control(std::move(other.m_control))
{
}

TimerHandle &TimerHandle::operator=(TimerHandle &&other) noexcept
{
    // Assigning a handle to itself would otherwise cancel the timer it should keep.
    if (this != &other) {
        cancel();
        m_control = std::move(other.m_control);
    }
    return *this;
}

TimerHandle::~TimerHandle()
{
    cancel();
}

void TimerHandle::cancel()
{
    // The control leaves the member first, so a repeated or nested call finds nothing to cancel,
    // and the local pointer keeps it alive until the call is over.
    if (auto control = std::move(m_control))
        control->cancel();
}

bool TimerHandle::isActive() const
{
    return m_control && m_control->isActive();
}

// --- SystemClock ---------------------------------------------------------------------------------

namespace
{

class TimerHost;

// The handle shares ownership of this object, while the host holds only a weak reference. `host`
// turns null when the thread's host is destroyed, so a handle that outlives it can still be
// cancelled.
struct SystemTimer final : detail::TimerControl {
    QPointer<TimerHost> host;
    int id = 0;
    bool singleShot = true;
    bool finished = false;
    std::function<void()> callback;

    void cancel() override;
    bool isActive() const override { return !finished; }
};

// One per thread: owns the Qt timer ids of that thread's timers. Killing a timer id is safe at any
// moment, also from inside the timer's own event, which a QTimer object's deletion is not.
class TimerHost final : public QObject
{
public:
    static TimerHost *forCurrentThread()
    {
        // A QPointer notices when the host was deleted, for example together with the application
        // object, and the next call then creates a new one.
        thread_local QPointer<TimerHost> host;
        if (!host) {
            QCoreApplication *app = QCoreApplication::instance();
            const bool mainThread = app && app->thread() == QThread::currentThread();
            // On the application's thread the application owns the host; on another thread nothing
            // does, so the thread's finished signal deletes it.
            host = new TimerHost(mainThread ? app : nullptr);
            if (!mainThread) {
                QObject::connect(QThread::currentThread(), &QThread::finished, host.data(),
                    &QObject::deleteLater);
            }
        }
        return host;
    }

    void start(const std::shared_ptr<SystemTimer> &timer, Duration delay)
    {
        // startTimer takes an int here, so longer delays are cut to INT32_MAX milliseconds, just
        // under 25 days.
        const auto millis = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, INT32_MAX);
        // Qt lets coarse timers deviate by about 5 percent, which saves wake-ups but would be felt
        // in short delays.
        const Qt::TimerType type = millis < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer;
        timer->id = startTimer(static_cast<int>(millis), type);
        // Qt reports failure with id 0. Marking the timer finished makes its handle inactive from
        // the start.
        if (timer->id == 0) {
            std::fprintf(stderr, "SystemClock: no event loop to run a timer on this thread\n");
            timer->finished = true;
            return;
        }
        timer->host = this;
        m_timers.emplace(timer->id, timer);
    }

    void stop(int id)
    {
        m_timers.erase(id);
        killTimer(id);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const int id = event->timerId();
        auto found = m_timers.find(id);
        if (found == m_timers.end()) {
            killTimer(id);
            return;
        }
        std::shared_ptr<SystemTimer> timer = found->second.lock();
        if (!timer || timer->finished) {
            stop(id);
            return;
        }
        // Qt timers repeat until killed, so a single-shot one is stopped before its callback. This
        // also prevents a second firing if the callback runs a nested event loop.
        if (timer->singleShot) {
            stop(id);
            timer->id = 0;
            timer->finished = true;
        }
        // `timer` keeps the callback alive even when it cancels or drops its own handle.
        invokeGuarded(timer->callback);
    }

private:
    explicit TimerHost(QObject *parent)
        : QObject(parent)
    {
    }

    std::unordered_map<int, std::weak_ptr<SystemTimer>> m_timers;
};

void SystemTimer::cancel()
{
    if (finished)
        return;
    // Set before the host is asked to stop, and it holds even when there is no host left to ask.
    finished = true;
    if (host && id != 0)
        host->stop(id);
    id = 0;
}

TimerHandle startSystemTimer(Duration delay, bool singleShot, std::function<void()> callback)
{
    auto timer = std::make_shared<SystemTimer>();
    timer->singleShot = singleShot;
    timer->callback = std::move(callback);
    // The callback is in place before the timer starts. Since the host keeps only a weak
    // reference, dropping the returned handle ends the timer.
    TimerHost::forCurrentThread()->start(timer, delay);
    return TimerHandle(timer);
}

} // namespace

TimePoint SystemClock::now() const
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

MonotonicTime SystemClock::monotonicNow() const
{
    return MonotonicTime(
        std::chrono::microseconds(QDeadlineTimer::current().deadlineNSecs() / 1000));
}

TimerHandle SystemClock::singleShot(Duration delay, std::function<void()> callback)
{
    return startSystemTimer(std::max(delay, Duration(0)), true, std::move(callback));
}

TimerHandle SystemClock::periodic(Duration interval, std::function<void()> callback)
{
    // A zero interval would make Qt fire on every turn of the event loop.
    return startSystemTimer(std::max(interval, Duration(1)), false, std::move(callback));
}

// --- FakeClock -----------------------------------------------------------------------------------

struct FakeClock::FakeTimer final : detail::TimerControl {
    MonotonicTime due;
    Duration interval { 0 }; // zero for a single-shot timer
    // Breaks ties between equal due times; the lower number fires first.
    std::uint64_t sequence = 0;
    std::function<void()> callback;
    bool finished = false;

    void cancel() override { finished = true; }
    bool isActive() const override { return !finished; }
};

namespace
{

TimePoint defaultFakeStart()
{
    // QDateTime ends at milliseconds, so the last 456 microseconds are passed separately.
    return toTimePoint(QDateTime(QDate(2024, 5, 3), QTime(14, 22, 1, 123)), 456);
}

} // namespace

FakeClock::FakeClock()
    : FakeClock(defaultFakeStart())
{
}

FakeClock::FakeClock(TimePoint start)
    : m_now(start)
    , m_monotonic(MonotonicTime(std::chrono::seconds(1000)))
{
}

FakeClock::~FakeClock()
{
    // Handles may outlive the clock and would otherwise go on reporting an active timer.
    for (const auto &timer : m_timers)
        timer->finished = true;
}

TimerHandle FakeClock::singleShot(Duration delay, std::function<void()> callback)
{
    return schedule(std::max(delay, Duration(0)), Duration(0), std::move(callback));
}

TimerHandle FakeClock::periodic(Duration interval, std::function<void()> callback)
{
    const Duration step = std::max(interval, Duration(1));
    return schedule(step, step, std::move(callback));
}

TimerHandle FakeClock::schedule(Duration delay, Duration interval, std::function<void()> callback)
{
    auto timer = std::make_shared<FakeTimer>();
    timer->due = m_monotonic + delay;
    timer->interval = interval;
    timer->sequence = ++m_sequence;
    timer->callback = std::move(callback);
    m_timers.push_back(timer);
    return TimerHandle(timer);
}

// Returns the earliest unfinished timer due at or before `limit`, or null. Cancelled timers are
// removed from the list here, not at the moment of cancelling.
std::shared_ptr<FakeClock::FakeTimer> FakeClock::nextDue(MonotonicTime limit)
{
    std::erase_if(m_timers, [](const auto &timer) { return timer->finished; });
    std::shared_ptr<FakeTimer> best;
    for (const auto &timer : m_timers) {
        if (timer->due > limit)
            continue;
        if (!best || timer->due < best->due
            || (timer->due == best->due && timer->sequence < best->sequence))
            best = timer;
    }
    return best;
}

void FakeClock::advance(std::chrono::microseconds duration)
{
    const MonotonicTime target = m_monotonic + std::max(duration, std::chrono::microseconds(0));
    // The next timer is looked up afresh each round because a callback may add or cancel timers.
    // With a 10 ms periodic timer, advance(25 ms) fires at 10 and 20 ms, stops at 25 and leaves
    // the next firing due at 30.
    while (std::shared_ptr<FakeTimer> timer = nextDue(target)) {
        if (timer->due > m_monotonic) {
            m_now += timer->due - m_monotonic;
            m_monotonic = timer->due;
        }
        if (timer->interval.count() == 0) {
            timer->finished = true;
        } else {
            // Rescheduled before the callback runs, so a cancel() inside it takes effect. The new
            // sequence number puts the timer behind others already waiting for the same moment.
            timer->due += timer->interval;
            timer->sequence = ++m_sequence;
        }
        invokeGuarded(timer->callback);
    }
    // A callback may itself have called advance() beyond this target; time then stays where it is
    // and does not run backwards.
    if (target > m_monotonic) {
        m_now += target - m_monotonic;
        m_monotonic = target;
    }
}

int FakeClock::pendingTimerCount() const
{
    // Cancelled timers can still be in the list until the next search, so its size would count too
    // many.
    return static_cast<int>(std::count_if(
        m_timers.begin(), m_timers.end(), [](const auto &t) { return !t->finished; }));
}

// --- default clock -------------------------------------------------------------------------------

namespace
{

std::atomic<Clock *> &installedClock()
{
    // Created on first use, so the order in which static objects are initialised does not matter.
    static std::atomic<Clock *> clock { nullptr };
    return clock;
}

} // namespace

Clock &defaultClock()
{
    static SystemClock systemClock;
    Clock *clock = installedClock().load();
    return clock ? *clock : systemClock;
}

void setDefaultClock(Clock *clock)
{
    installedClock().store(clock);
}

// Puts in the new clock and fetches the old one in a single atomic step. Nested scopes must end in
// reverse order, or an earlier clock is restored too soon.
ScopedDefaultClock::ScopedDefaultClock(Clock &clock)
    : m_previous(installedClock().exchange(&clock))
{
}

ScopedDefaultClock::~ScopedDefaultClock()
{
    installedClock().store(m_previous);
}

} // namespace kestrane::async
