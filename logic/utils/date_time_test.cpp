/*
 * Checks how DateTime reads, writes, compares and converts points in time, each a count of
 * microseconds since the epoch plus a flag for UTC or local. The table-driven tests run text
 * through tryParse or parse and compare the count, or write a value and read it back. Where the
 * result depends on the machine's time zone, the expected value is computed with QDateTime, so the
 * tests hold in whatever zone they run.
 */
#include "utils/date_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

struct ParseCase {
    const char *text;
    // Negative before 1970, as the last case of the table shows.
    qint64 utcMicros; // for UTC cases
    bool utc;
};

TEST(DateTimeTest, ParsesUtcTextsWithAndWithoutMicroseconds)
{
    // 978'307'200 s is the start of 2001 in UTC and one day of 86'400 s more gives 978'393'600,
    // the second of January. Texts with an offset are brought to UTC: 01:30 at +01:30 and 19:00
    // the evening before at -0500 are both that same midnight.
    const ParseCase cases[] = {
        { "2001-01-01T00:00:00.000Z", 978'307'200'000'000, true },
        { "2001-01-02T00:00:00.500Z", 978'393'600'500'000, true },
        { "2001-01-02T00:00:00.500123Z", 978'393'600'500'123, true },
        { "2001-01-02T00:00:00.5001239Z", 978'393'600'500'123, true }, // digits past µs dropped
        { "2001-01-02 00:00:00Z", 978'393'600'000'000, true },
        { "20010102T000000Z", 978'393'600'000'000, true },
        { "2001-01-02T01:30:00+01:30", 978'393'600'000'000, true },
        { "2001-01-01T19:00:00-0500", 978'393'600'000'000, true },
        { "2001-01-02T00Z", 978'393'600'000'000, true },
        { "1969-12-31T23:59:59.999999Z", -1, true },
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = DateTime::tryParse(QString::fromLatin1(c.text));
        // Must come before the dereferences below, and it leaves the whole test, so the cases
        // after a failing one do not run.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->isUtc());
        EXPECT_EQ(parsed->microsecondsSinceEpoch(), c.utcMicros);
    }
}

TEST(DateTimeTest, TextWithoutDesignatorIsLocalWallClockTime)
{
    const DateTime parsed = DateTime::parse(u"2024-03-05T14:07:09.123456");
    EXPECT_FALSE(parsed.isUtc());
    // QTime holds milliseconds only, so 123 goes in here and the remaining 456 µs are added after
    // the scaling to microseconds.
    const QDateTime expected(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
    EXPECT_EQ(parsed.microsecondsSinceEpoch(), expected.toMSecsSinceEpoch() * 1000 + 456);
    EXPECT_EQ(parsed.hour(), 14);
    EXPECT_EQ(parsed.microsecond(), 456);
    EXPECT_EQ(parsed.toIso8601String(), u"2024-03-05T14:07:09.123456");
}

TEST(DateTimeTest, RejectsTextsThatAreNotDates)
{
    // Each text breaks one rule: no 29 February in 2023, hours end at 23 and minutes at 59, an
    // offset of 25 hours is too large, nothing may follow the Z, and a month needs two digits.
    // tryParse reports this as an empty optional, parse by throwing.
    const char *const texts[] = { "", "yesterday", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
        "2024-01-01T24:00:00Z", "2024-01-01T12:60:00Z", "2024-01-01T00:00:00+25:00",
        "2024-01-01T00:00:00ZZ", "2024-1-01" };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTime::tryParse(QString::fromLatin1(text)).has_value());
        EXPECT_THROW(DateTime::parse(QString::fromLatin1(text)), DateTimeFormatError);
    }
}

TEST(DateTimeTest, WritesMillisecondsAlwaysAndMicrosecondsOnlyWhenNotZero)
{
    // The milliseconds and microseconds are separate arguments: 500 and 7 make .500007. Years
    // outside 0 to 9999 get a sign and six digits, except that small negative ones keep four, as
    // in -0001.
    struct Case {
        DateTime value;
        const char *text;
    } const cases[] = {
        { DateTime::utc(2001, 1, 1), "2001-01-01T00:00:00.000Z" },
        { DateTime::utc(2001, 1, 2, 0, 0, 0, 500), "2001-01-02T00:00:00.500Z" },
        { DateTime::utc(2001, 1, 2, 0, 0, 0, 500, 7), "2001-01-02T00:00:00.500007Z" },
        { DateTime::local(2019, 3, 1, 9, 5, 7, 12), "2019-03-01T09:05:07.012" },
        { DateTime::local(0, 1, 1), "0000-01-01T00:00:00.000" },
        { DateTime::utc(-1, 12, 31), "-0001-12-31T00:00:00.000Z" },
        { DateTime::utc(12345, 6, 7), "+012345-06-07T00:00:00.000Z" },
        { DateTime::fromMicrosecondsSinceEpoch(-1, true), "1969-12-31T23:59:59.999999Z" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.toIso8601String(), QString::fromLatin1(c.text));
        // What is written reads back as the same value, flag included.
        EXPECT_EQ(DateTime::parse(c.value.toIso8601String()), c.value);
    }
}

TEST(DateTimeTest, EqualOnlyWhenInstantAndZoneFlagAgree)
{
    const DateTime utc = DateTime::utc(2020, 5, 6, 7, 8, 9);
    EXPECT_EQ(utc, DateTime::parse(u"2020-05-06T07:08:09.000Z"));
    EXPECT_NE(utc, utc.toLocal()); // same instant, other flag
    EXPECT_EQ(utc.toLocal().microsecondsSinceEpoch(), utc.microsecondsSinceEpoch());
    EXPECT_NE(utc, utc.addMicroseconds(1));
    // Going to local and back loses nothing, since only the flag changes.
    EXPECT_EQ(utc.toLocal().toUtc(), utc);
    // Equal values must hash alike, or lookups in a QHash would miss them.
    EXPECT_EQ(qHash(utc), qHash(DateTime::parse(u"2020-05-06T07:08:09.000Z")));
}

TEST(DateTimeTest, TextFormUsesBlankSeparator)
{
    EXPECT_EQ(DateTime::utc(2001, 1, 2, 3, 4, 5, 6).toString(), u"2001-01-02 03:04:05.006Z");
}

TEST(DateTimeTest, LocalFieldsFollowTheMachineZone)
{
    const DateTime instant = DateTime::utc(2021, 7, 1, 12);
    const QDateTime local
        = QDateTime::fromMSecsSinceEpoch(instant.millisecondsSinceEpoch(), Qt::LocalTime);
    const DateTime asLocal = instant.toLocal();
    EXPECT_EQ(asLocal.year(), local.date().year());
    EXPECT_EQ(asLocal.day(), local.date().day());
    EXPECT_EQ(asLocal.hour(), local.time().hour());
    EXPECT_EQ(asLocal.minute(), local.time().minute());
    // The flag comes from the time spec of the QDateTime, otherwise this comparison would fail
    // although the instants agree.
    EXPECT_EQ(DateTime::fromQDateTime(local), asLocal);
    EXPECT_EQ(DateTime::fromQDateTime(instant.toQDateTime()), instant);
}

} // namespace
} // namespace kestrane::utils
