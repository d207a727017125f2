/*
 * Runs parseRange over a table of Range headers for a body of ten bytes, then once for an empty
 * body.
 */
#include "http_types.h"

#include <gtest/gtest.h>

namespace kestrane::cloud
{
namespace
{

TEST(ByteRanges, OneRangeOverABodyOfTenBytes)
{
    struct Case {
        const char *header;
        RangeAnswer answer;
        ByteRange range;
    };
    // Both ends of a range are inclusive, so the last byte is 9: a suffix of 3 gives 7 to 9, and
    // an end or suffix past the body is cut to fit.
    const Case cases[] = {
        { "", RangeAnswer::Whole, {} },
        { "bytes=0-3", RangeAnswer::Part, { 0, 3 } },
        { "bytes=4-", RangeAnswer::Part, { 4, 9 } },
        { "bytes=4-100", RangeAnswer::Part, { 4, 9 } },
        { "bytes=-3", RangeAnswer::Part, { 7, 9 } },
        { "bytes=-30", RangeAnswer::Part, { 0, 9 } },
        { "bytes=9-9", RangeAnswer::Part, { 9, 9 } },
        { "bytes=10-", RangeAnswer::Unsatisfiable, {} },
        { "bytes=-0", RangeAnswer::Unsatisfiable, {} },
        { "bytes=5-2", RangeAnswer::Whole, {} },
        { "bytes=0-1,4-5", RangeAnswer::Whole, {} },
        { "bytes=a-3", RangeAnswer::Whole, {} },
        { "bytes=-", RangeAnswer::Whole, {} },
        { "bytes=+1-3", RangeAnswer::Whole, {} },
        { "items=0-3", RangeAnswer::Whole, {} },
        { "bytes=99999999999999999999-", RangeAnswer::Whole, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        ByteRange range;
        EXPECT_EQ(parseRange(QByteArray(c.header), 10, &range), c.answer);
        // The other rows expect no range, so what parseRange leaves there is not compared.
        if (c.answer == RangeAnswer::Part)
            EXPECT_EQ(range, c.range);
    }
    // An empty body has no byte 0 to start from.
    ByteRange range;
    EXPECT_EQ(parseRange("bytes=0-", 0, &range), RangeAnswer::Unsatisfiable);
}

} // namespace
} // namespace kestrane::cloud
