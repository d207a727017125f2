#pragma once
// Runs a QCoro task to its end in a nested event loop and hands back its value or its exception
// (a task without a value gives `true` when it ended without one).

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrane::test_support
{

// The exception as E, or none when there is none or it is something else.
template <typename E> std::optional<E> exceptionAs(const std::exception_ptr &error)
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

template <typename T> struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    // The exception as E, or none when the task gave a value or threw something else.
    template <typename E> std::optional<E> errorAs() const { return exceptionAs<E>(error); }
};

namespace detail
{
template <typename T> QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value = true;
        } else {
            outcome.value = co_await task;
        }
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
