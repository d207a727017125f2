#pragma once
// The base of the tests against the local stack's Firestore emulator that need a project of their
// own per test case (named after the case), so that cases running at the same time never see
// each other's documents; and the helpers that run a task to its end.

#include "firebase/firestore/testing/firestore_emulator.h"

#include <gtest/gtest.h>

namespace kestrane::test_support
{

class EmulatorProjectTest : public ::testing::Test
{
protected:
    // Fails without the stack. A derived SetUp calls this first and returns when
    // HasFatalFailure().
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(loadLocalStack(&error)) << error.toStdString();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        projectId = uniqueProjectId(QString::fromUtf8(info->name()));
    }

    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }
    void wait(QCoro::Task<void> task) { test_support::wait(std::move(task)); }

    QString projectId;
};

} // namespace kestrane::test_support
