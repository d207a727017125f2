#pragma once
// QCoro glue: awaiting a stream's first value, and starting tasks that nobody awaits.

#include "async/stream.h"
#include "async/uncaught_error.h"

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrane::async
{

// Raised by firstValue() when the stream ends before it delivered a value.
class StreamClosedError : public std::runtime_error
{
public:
    StreamClosedError()
        : std::runtime_error("The stream ended without a value")
    {
    }
};

namespace detail
{

template <typename T> class FirstValueAwaiter
{
public:
    explicit FirstValueAwaiter(Stream<T> stream)
        : m_stream(std::move(stream))
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiting)
    {
        auto shared = m_shared;
        Subscription subscription
            = m_stream.subscribe(Observer<T> { [shared](const T &value) {
                                                  if (!shared->ended)
                                                      shared->finish(value, nullptr);
                                              },
                [shared](std::exception_ptr error) {
                    if (!shared->ended)
                        shared->finish(std::nullopt, error);
                },
                [shared] {
                    if (!shared->ended)
                        shared->finish(std::nullopt, std::make_exception_ptr(StreamClosedError()));
                } });
        if (shared->ended)
            return false; // answered during subscribe; `subscription` is cancelled here
        shared->subscription = std::move(subscription);
        shared->waiting = waiting;
        return true;
    }

    T await_resume()
    {
        if (m_shared->error)
            std::rethrow_exception(m_shared->error);
        return std::move(*m_shared->value);
    }

private:
    struct Shared {
        bool ended = false;
        std::optional<T> value;
        std::exception_ptr error;
        Subscription subscription;
        std::coroutine_handle<> waiting;

        void finish(std::optional<T> v, std::exception_ptr e)
        {
            ended = true;
            value = std::move(v);
            error = e;
            subscription.cancel();
            if (std::coroutine_handle<> h = std::exchange(waiting, {}))
                h.resume();
        }
    };

    Stream<T> m_stream;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

template <typename T> QCoro::Task<> runDetached(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

// The callable lives in this frame until its task has ended: a lambda coroutine reaches its
// captures through the closure object, which must outlive the coroutine.
template <typename F> QCoro::Task<> runCallableDetached(F f)
{
    try {
        co_await f();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace detail

// The first value of stream; its subscription ends with it. An error event that comes first is
// thrown; a stream that ends without a value throws StreamClosedError. The awaiting coroutine is
// resumed from inside the stream's delivery.
template <typename T> QCoro::Task<T> firstValue(Stream<T> stream)
{
    co_return co_await detail::FirstValueAwaiter<T>(std::move(stream));
}

// Lets task run to its end without anyone awaiting it; an exception it ends with goes to the
// uncaught-error handler.
template <typename T> void startDetached(QCoro::Task<T> &&task)
{
    static_cast<void>(detail::runDetached(std::move(task)));
}

// Calls f (which returns a QCoro::Task) and lets the task run as above; an exception thrown by f
// itself is reported the same way. f is kept until the task has ended, so a lambda coroutine may
// be passed directly.
template <typename F>
requires std::invocable < std::decay_t<F>
& > void startDetached(F &&f)
{
    static_cast<void>(detail::runCallableDetached(std::decay_t<F>(std::forward<F>(f))));
}

} // namespace kestrane::async
