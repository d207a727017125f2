#pragma once
// Test helper: runs a task to its end on the current event loop and returns its value (or throws
// its exception). Unlike QCoro::waitFor it also copes with tasks that finished before it was
// called, and it gives up after a time limit instead of hanging a test run.

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kestrane::testutil
{

// Processes events until done() holds or ms milliseconds passed; returns done().
inline bool spinUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

template <typename T> T awaitTask(QCoro::Task<T> task, int ms = 30000)
{
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto wrapper = runner(std::move(task), state);
    if (!spinUntil([&] { return state->done; }, ms))
        throw std::runtime_error("awaitTask: the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace kestrane::testutil
