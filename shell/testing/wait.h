#pragma once
// Runs the event loop until a condition holds: for work that finishes on events (a reply from a
// local server, a queued call), never for time to pass. The deadline only bounds a hung test.

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace kestrane::shell::testing
{

template <class Condition> bool processEventsUntil(Condition condition, int deadlineMs = 10000)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Runs a task to its end on a local event loop and answers its result or throws its exception
// (also when it finishes without ever suspending).
template <class T> T runSync(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace kestrane::shell::testing
