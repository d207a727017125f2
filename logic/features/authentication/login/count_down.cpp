/*
 * Counts down once a second on a periodic timer, which both the count and the running property
 * depend on.
 */
#include "features/authentication/login/count_down.h"

namespace kestrane::authentication::login
{

CountDown::CountDown(QObject *parent)
    : QObject(parent)
{
}

CountDown::CountDown(async::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void CountDown::restart()
{
    m_timer.cancel();
    m_seconds = kStart;
    async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
    m_timer = clock.periodic(std::chrono::seconds(1), [this] { tick(); });
    Q_EMIT secondsChanged();
}

void CountDown::tick()
{
    // Ticks 1 to 30 take the count from 30 to 0; tick 31 stops the timer, so running stays true
    // for a second at 0.
    if (m_seconds > 0) {
        --m_seconds;
        Q_EMIT secondsChanged();
        return;
    }
    // A tick that finds 0 ends the count.
    m_timer.cancel();
    Q_EMIT secondsChanged();
}

} // namespace kestrane::authentication::login
