#include "utils/natural_order.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane::utils
{
namespace
{

struct OrderCase {
    const char16_t *a;
    const char16_t *b;
    int expected; // the sign of naturalCompare(a, b)
};

class NaturalOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST_P(NaturalOrderTest, ComparesBothWays)
{
    const OrderCase &c = GetParam();
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    EXPECT_EQ(sign(naturalCompare(a, b)), c.expected)
        << a.toStdString() << " vs " << b.toStdString();
    EXPECT_EQ(sign(naturalCompare(b, a)), -c.expected)
        << b.toStdString() << " vs " << a.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NaturalOrderTest,
    ::testing::Values(
        // the numbers by value
        OrderCase { u"2", u"10", -1 }, OrderCase { u"10", u"10A", -1 },
        OrderCase { u"10A", u"11", -1 }, OrderCase { u"19", u"100", -1 },
        OrderCase { u"9", u"10", -1 }, OrderCase { u"take 9", u"take 10", -1 },
        // leading zeros: equal value, more zeros after
        OrderCase { u"1", u"01", -1 }, OrderCase { u"01", u"001", -1 },
        OrderCase { u"01", u"2", -1 }, OrderCase { u"A007", u"A10", -1 },
        // a number that goes on is larger than one that stops
        OrderCase { u"1", u"1A", -1 }, OrderCase { u"1A", u"2", -1 },
        OrderCase { u"1A", u"10", -1 }, OrderCase { u"12B", u"120", -1 },
        // numbers inside texts, with a common digit prefix
        OrderCase { u"A1C19", u"A1C100", -1 }, OrderCase { u"20230105", u"20230312", -1 },
        // without digits: code units; the prefix first
        OrderCase { u"A", u"B", -1 }, OrderCase { u"B", u"a", -1 }, OrderCase { u"", u"A", -1 },
        OrderCase { u"ab", u"abc", -1 }, OrderCase { u"A-", u"A1", -1 },
        OrderCase { u"10", u"10", 0 }, OrderCase { u"", u"", 0 }));

TEST(NaturalOrder, SortsAListOfScenes)
{
    QStringList scenes { QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("1A"),
        QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("10A"), QStringLiteral("11") };
    std::sort(scenes.begin(), scenes.end(), NaturalLess {});
    // 1A before 01: at the first difference both numbers are worth one, and 01 has the zero.
    const QStringList expected { QStringLiteral("1"), QStringLiteral("1A"), QStringLiteral("01"),
        QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("10A"), QStringLiteral("11") };
    EXPECT_EQ(scenes, expected);
}

} // namespace
} // namespace kestrane::utils
