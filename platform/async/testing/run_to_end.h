#pragma once
// Test helpers that run the event loop for work that ends on events (a reply of a local server,
// a queued call, a signal), never for time to pass: code under test runs its timers on a
// FakeClock. The time limits here only keep a hung test from hanging the whole run.
//
//   QVariant answer = test_support::runToEnd(channel.invokeMethod(u"getCredentials"_qs));
//   ASSERT_TRUE(test_support::processEventsUntil([&] { return done; }));
//
// (QCoro::waitFor of QCoro 0.8 never returns for a task that ends with an exception or that
// ended before it was called; these cope with both.)

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kestrane::test_support
{

// Processes events until done() holds or the time limit passed; answers done().
inline bool processEventsUntil(
    const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const QDeadlineTimer deadline(limit);
    // Wakes the wait below now and then, so that the limit is seen while no event comes.
    QTimer wakeUp;
    wakeUp.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs task to its end on the event loop; answers its value or rethrows its exception. Throws
// std::runtime_error when the time limit passes first.
template <typename T>
T runToEnd(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> running, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                s->value.emplace(co_await std::move(running));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto wrapper = runner(std::move(task), state);
    if (!processEventsUntil([&state] { return state->done; }, limit))
        throw std::runtime_error("runToEnd: the task did not end in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace kestrane::test_support
