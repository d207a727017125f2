#pragma once
// Older names of the shared helpers of async/testing/run_to_end.h, kept for the tests that still
// use them.

#include "async/testing/run_to_end.h"

#include <chrono>
#include <functional>

namespace kestrane::testutil
{

inline bool spinUntil(const std::function<bool()> &done, int ms = 10000)
{
    return async::testing::processEventsUntil(done, std::chrono::milliseconds(ms));
}

template <typename T> T awaitTask(QCoro::Task<T> task, int ms = 30000)
{
    return async::testing::runToEnd(std::move(task), std::chrono::milliseconds(ms));
}

} // namespace kestrane::testutil
