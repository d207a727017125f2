#pragma once
// Fakes of navigation and sign-out for the C++ tests of the pages' faces: they record what
// happened, in order, in one shared list.

#include "features/navigation/navigator.h"
#include "features/navigation/testing/gate.h"
#include "utils/testing/english_texts.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace kestrane::test_support
{

struct EventLog {
    QStringList events;
};

class RecordingNavigator : public navigation::INavigator
{
public:
    explicit RecordingNavigator(std::shared_ptr<EventLog> log)
        : m_log(std::move(log))
    {
    }
    void go(const QString &location) override
    {
        m_log->events.append(QStringLiteral("go:") + location);
        if (onGo)
            onGo(location);
    }
    // Runs after each navigation (for example to remove the page that navigated away).
    std::function<void(const QString &)> onGo;

private:
    std::shared_ptr<EventLog> m_log;
};

// Signing out starts at once and ends when its gate opens (or at once without a gate).
class RecordingSignOut : public navigation::ISignOut
{
public:
    explicit RecordingSignOut(std::shared_ptr<EventLog> log, Gate *gate = nullptr)
        : m_log(std::move(log))
        , m_gate(gate)
    {
    }
    QCoro::Task<void> logout() override
    {
        auto log = m_log;
        Gate *gate = m_gate;
        log->events.append(QStringLiteral("logout started"));
        if (gate)
            co_await gate->pass();
        log->events.append(QStringLiteral("logout done"));
    }

private:
    std::shared_ptr<EventLog> m_log;
    Gate *m_gate;
};

} // namespace kestrane::test_support
