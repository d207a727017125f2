/*
 * Keeps one flag and one timer handle: disableWithTimer() switches the flag off and renews the
 * timer, whose callback goes through enable() like a direct call.
 */
#include "features/browser/zen_mode.h"

#include "app/placeholder.h"

namespace kestrane::browser
{

ZenMode::ZenMode(async::Clock *clock, QObject *parent)
    : state::ChangeNotifier(parent)
    , m_clock(clock)
{
}

async::Clock &ZenMode::clock() const
{
    return m_clock ? *m_clock : async::defaultClock();
}

void ZenMode::enable()
{
    if (m_enabled)
        return;
    m_enabled = true;
    notifyListeners();
}

void ZenMode::disable()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    notifyListeners();
}

void ZenMode::disableWithTimer()
{
    const bool wasPending = m_timer.isActive();
    m_timer = clock().singleShot(kDelay, [this] {
        enable();
        Q_EMIT timerPendingChanged();
    });
    // A replaced timer leaves timerPending() true throughout, so there is nothing to announce.
    if (!wasPending)
        Q_EMIT timerPendingChanged();
    // Comes last, so listeners told of the switch going off already find the timer pending.
    disable();
}

void ZenMode::dispose()
{
    const bool wasPending = m_timer.isActive();
    m_timer.cancel();
    if (wasPending)
        Q_EMIT timerPendingChanged();
    app::lifecycleTrace().append(QStringLiteral("ZenMode.dispose"));
}

} // namespace kestrane::browser
