#pragma once
// A point that test fakes wait at until the test opens it, so that a test decides when an
// asynchronous call ends (no timers, no waiting for time).

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <vector>

namespace kestrane::test_support
{

// Opening resumes every coroutine waiting at the gate, at once and in the order they came.
class Gate
{
public:
    // Completes at the next open().
    QCoro::Task<void> pass()
    {
        ++m_waiting;
        co_await Waiter { this };
        --m_waiting;
    }
    int waiting() const { return m_waiting; }
    void open()
    {
        std::vector<std::coroutine_handle<>> waiters = std::move(m_waiters);
        m_waiters.clear();
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

private:
    struct Waiter {
        Gate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiters.push_back(waiting); }
        void await_resume() const noexcept { }
    };

    int m_waiting = 0;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace kestrane::test_support

namespace kestrane::test_support
{

// Counts the emissions of one signal while it lives.
class SignalCount
{
public:
    template <typename Sender, typename Signal> SignalCount(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

} // namespace kestrane::test_support
