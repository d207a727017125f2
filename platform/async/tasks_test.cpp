/*
 * Checks how coroutines wait on streams and what becomes of tasks that nobody awaits. No event
 * loop runs: adding to a controller resumes the waiting coroutine inside that same call, so each
 * result can be checked on the next line. Finished tasks are read through resultOf, while failures
 * of detached tasks are collected by an UncaughtErrors object that must exist before the failure
 * happens.
 */
#include "async/tasks.h"
#include "async/testing/recorder.h"
#include "async/testing/task_result.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <stdexcept>

using kestrane::async::firstValue;
using kestrane::async::startDetached;
using kestrane::async::Stream;
using kestrane::async::StreamClosedError;
using kestrane::async::StreamController;
using kestrane::test_support::resultOf;
using kestrane::test_support::UncaughtErrors;

namespace
{

// A task that waits for a value and then fails or passes it on.
QCoro::Task<int> doubledOrFail(Stream<int> stream)
{
    const int value = co_await firstValue(stream);
    if (value < 0)
        throw std::runtime_error("negative " + std::to_string(value));
    co_return value * 2;
}

} // namespace

TEST(FirstValue, WaitsForTheFirstValueAndLetsGo)
{
    StreamController<int> controller;
    QCoro::Task<int> task = firstValue(controller.stream());
    // The task has already run up to its wait, so it is subscribed although it has no result yet.
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(controller.hasListener());
    controller.add(5);
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(controller.hasListener());
    // The subscription ended with 5, so this value has no listener and the result stays 5.
    controller.add(6);
    EXPECT_EQ(resultOf(task), 5);
}

TEST(FirstValue, AValueDeliveredDuringSubscribe)
{
    StreamController<int> controller;
    Stream<int> shared = controller.stream().shareReplayLatest();
    // Keeps the shared stream subscribed to the controller, so that 9 is taken in and can be
    // replayed to the later subscriber.
    auto keepAlive = shared.listen([](int) {});
    controller.add(9);
    QCoro::Task<int> task = firstValue(shared);
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(resultOf(task), 9);
}

TEST(FirstValue, ErrorOrEndWithoutValueThrows)
{
    StreamController<int> failing;
    QCoro::Task<int> errorTask = firstValue(failing.stream());
    failing.addError(std::runtime_error("no luck"));
    ASSERT_TRUE(errorTask.isReady());
    EXPECT_THROW(resultOf(errorTask), std::runtime_error);

    StreamController<int> closing;
    QCoro::Task<int> closedTask = firstValue(closing.stream());
    closing.close();
    ASSERT_TRUE(closedTask.isReady());
    EXPECT_THROW(resultOf(closedTask), StreamClosedError);
}

TEST(StartDetached, ErrorsOfDetachedTasksReachTheUncaughtHandler)
{
    UncaughtErrors errors;
    StreamController<int> controller;
    startDetached(doubledOrFail(controller.stream()));
    startDetached([&] { return doubledOrFail(controller.stream()); });
    startDetached([]() -> QCoro::Task<int> { throw std::logic_error("not even started"); });
    // The first two tasks still wait for a value; only the third, which throws at once, has been
    // reported.
    EXPECT_EQ(errors.texts(), (std::vector<std::string> { "not even started" }));
    // Reaches both waiting tasks, and each one reports its own failure.
    controller.add(-3);
    EXPECT_EQ(errors.texts(),
        (std::vector<std::string> { "not even started", "negative -3", "negative -3" }));
}

TEST(StartDetached, SuccessfulTaskReportsNothing)
{
    UncaughtErrors errors;
    StreamController<int> controller;
    int seen = 0;
    startDetached([&]() -> QCoro::Task<> { seen = co_await doubledOrFail(controller.stream()); });
    controller.add(4);
    EXPECT_EQ(seen, 8);
    EXPECT_TRUE(errors.texts().empty());
}
