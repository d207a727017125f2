#pragma once
// Runs a QCoro task to its end in a nested event loop and hands back its value or its exception.

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace kestrane::test_support
{

template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The exception as E, or none when the task gave a value or threw something else.
    template <typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail
{
template <typename T> QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}
} // namespace detail

template <typename T> TaskOutcome<T> runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(detail::capture(std::move(task)));
}

} // namespace kestrane::test_support
