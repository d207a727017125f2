#pragma once
// The count of the resend button: 30 seconds from its creation or its last restart, one step per
// second on the default clock (async::defaultClock(), a fake one in tests), stopping at 0.

#include "async/clock.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace kestrane::authentication::login
{

class CountDown : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool running READ running NOTIFY secondsChanged)
public:
    static constexpr int kStart = 30;

    // clock: null for the default clock, taken when the count starts.
    explicit CountDown(QObject *parent = nullptr);
    explicit CountDown(async::Clock *clock, QObject *parent = nullptr);

    void classBegin() override { }
    // Made in QML, the count starts with the component.
    void componentComplete() override { restart(); }

    int seconds() const { return m_seconds; }
    bool running() const { return m_timer.isActive(); }

    // Stops the running timer, sets the count to 30 and starts a new timer.
    Q_INVOKABLE void restart();

Q_SIGNALS:
    void secondsChanged();

private:
    void tick();

    async::Clock *m_clock = nullptr;
    int m_seconds = kStart;
    async::TimerHandle m_timer;
};

} // namespace kestrane::authentication::login
