#pragma once
// The switch that lets the browser's grids show bare pictures: while it is on, the labels of the
// clip cards fade out. Any pointer movement, tap or drag in a ZenModeRegion turns it off, and a
// 2-second timer turns it back on. Off at first; one for the application.

#include "async/clock.h"
#include "state/change_notifier.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrane::browser
{

class ZenMode : public state::ChangeNotifier
{
    Q_OBJECT
    // Made in QML only by tests; the screens take the application's one (Screens.zenMode()).
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY changed)
    // Whether a timer will turn the switch on.
    Q_PROPERTY(bool timerPending READ timerPending NOTIFY timerPendingChanged)

public:
    // Timers go through `clock`, or the default clock when none is given.
    explicit ZenMode(async::Clock *clock = nullptr, QObject *parent = nullptr);
    explicit ZenMode(QObject *parent)
        : ZenMode(nullptr, parent)
    {
    }

    bool isEnabled() const { return m_enabled; }
    bool timerPending() const { return m_timer.isActive(); }

    // Turns the switch on; notifies only when it was off.
    Q_INVOKABLE void enable();
    // Turns the switch off; notifies only when it was on.
    Q_INVOKABLE void disable();
    // Replaces the pending timer by a new one that enables the switch in 2 seconds, then disables.
    Q_INVOKABLE void disableWithTimer();

    // Cancels the timer (with the application).
    void dispose();

    static constexpr async::Duration kDelay { 2000 };

Q_SIGNALS:
    void timerPendingChanged();

private:
    async::Clock &clock() const;

    async::Clock *m_clock;
    bool m_enabled = false;
    async::TimerHandle m_timer;
};

} // namespace kestrane::browser
