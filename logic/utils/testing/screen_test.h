#pragma once
// A GoogleTest suite of screens drawn into windows: the ScreenSuite set-up
// (utils/testing/screen_fixture.h) around the suite.

#include "utils/testing/screen_fixture.h"

#include <gtest/gtest.h>

namespace kestrane::test_support
{

template <ScreenSuite::Texts texts = ScreenSuite::Texts::english>
class ScreenTestOf : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ScreenSuite::setUp(texts); }
    static void TearDownTestSuite() { ScreenSuite::tearDown(); }
    static void settle() { ScreenSuite::settle(); }
};

// With the English texts.
using ScreenTest = ScreenTestOf<>;

} // namespace kestrane::test_support
