#pragma once
// Test helper: the result of a QCoro task that has already finished, without an event loop.
// (QCoro::waitFor of QCoro 0.8 never returns when the task ended with an exception.)

#include <QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kestrane::test_support
{

namespace detail
{
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> &task,
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> &value, std::exception_ptr &error)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            value = true;
        } else {
            value = co_await task;
        }
    } catch (...) {
        error = std::current_exception();
    }
}
} // namespace detail

// The value of a finished task, or its exception rethrown. Throws std::logic_error when the task
// has not finished yet.
template <typename T> T resultOf(QCoro::Task<T> &task)
{
    if (!task.isReady())
        throw std::logic_error("resultOf: the task has not finished");
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    static_cast<void>(detail::capture(task, value, error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace kestrane::test_support
