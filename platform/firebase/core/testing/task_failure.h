#pragma once
// For tests of the cloud clients: the exception a task ends with.
//
//   EXPECT_EQ(test_support::failureOf<StorageException>(ref.getMetadata()).code(), u"..."_qs);

#include "async/testing/run_to_end.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace kestrane::test_support
{

// Runs the task to its end and answers the Exception it throws; when it throws none, the test
// fails and the answer is Exception(QString(), QString()) (an empty code and message).
template <typename Exception, typename T> Exception failureOf(QCoro::Task<T> task)
{
    try {
        runToEnd(std::move(task));
    } catch (const Exception &e) {
        return e;
    }
    ADD_FAILURE() << "the task ended without the exception expected";
    return Exception(QString(), QString());
}

} // namespace kestrane::test_support
