#pragma once
// The name of a case of a parameterized test, made from the `name` text of its parameter: letters
// and digits stay, everything else becomes '_'.
//
//   INSTANTIATE_TEST_SUITE_P(Table, MyTest, ::testing::ValuesIn(kCases), test_support::CaseName());

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kestrane::test_support
{

struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        std::string name = info.param.name;
        for (char &ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    }
};

} // namespace kestrane::test_support
