#pragma once
// The text that each entry of a list holds, in the list's order, for comparing lists in tests:
//
//   EXPECT_EQ(test_support::textsOf(projects, &Project::id), (QStringList { u"p1"_qs }));

#include <QStringList>

#include <functional>

namespace kestrane::test_support
{

template <typename List, typename Text> QStringList textsOf(const List &list, Text text)
{
    QStringList out;
    for (const auto &entry : list)
        out.append(std::invoke(text, entry));
    return out;
}

} // namespace kestrane::test_support
