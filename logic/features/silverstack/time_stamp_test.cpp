/*
 * Checks the time stamp conversions against fixed UTC texts, and the local ones against values
 * that QDateTime computes on the same machine, so the expectations follow the machine's time zone.
 * Both the double functions and the integral overloads are covered, as are inputs that must throw.
 */
#include "features/silverstack/time_stamp.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace kestrane::silverstack
{
namespace
{

TEST(TimeStampTest, MacOsSecondsAndIsoTexts)
{
    struct Case {
        double seconds;
        const char *iso;
    } const cases[] = {
        { 0.0, "2001-01-01T00:00:00.000Z" },
        { 86400.5, "2001-01-02T00:00:00.500Z" },
        { -1.0, "2000-12-31T23:59:59.000Z" },
        { 0.0000015, "2001-01-01T00:00:00.000002Z" }, // rounded to the nearest microsecond
        { 746'000'000.123456, "2024-08-22T06:13:20.123456Z" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(getIsoStringFroMacOsTimestamp(c.seconds), QString::fromLatin1(c.iso));
        const utils::DateTime dt = getDateTimeFromMacOsTimestamp(c.seconds);
        EXPECT_TRUE(dt.isUtc());
        EXPECT_EQ(dt.toIso8601String(), QString::fromLatin1(c.iso));
    }
    // An int literal picks the integral template, an exact match, over the conversion to double,
    // so these two lines test the path without floating point.
    EXPECT_EQ(getIsoStringFroMacOsTimestamp(0), u"2001-01-01T00:00:00.000Z");
    EXPECT_EQ(getIsoStringFroMacOsTimestamp(qint64(86400)), u"2001-01-02T00:00:00.000Z");
    // 0 and 86400.5 have exact double forms, so plain equality is enough.
    EXPECT_EQ(getMacOsTimestampFromIsoString(u"2001-01-01T00:00:00.000Z"), 0.0);
    EXPECT_EQ(getMacOsTimestampFromIsoString(u"2001-01-02T00:00:00.500Z"), 86400.5);
    EXPECT_THROW(getMacOsTimestampFromIsoString(u"not a date"), utils::DateTimeFormatError);
}

TEST(TimeStampTest, LocalTextsAreReadInTheMachineZone)
{
    const QDateTime local(QDate(2001, 1, 1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(getMacOsTimestampFromIsoString(u"2001-01-01T00:00:00.000"),
        static_cast<double>(local.toSecsSinceEpoch() - kMacOsEpochSeconds));
}

TEST(TimeStampTest, LocalCalendarDate)
{
    const auto expected = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds + kMacOsEpochSeconds, Qt::LocalTime)
            .toString(QStringLiteral("yyyyMMdd"));
    };
    EXPECT_EQ(getDateFromMacOsTimestamp(0), expected(0));
    EXPECT_EQ(getDateFromMacOsTimestamp(0.0), expected(0));
    EXPECT_EQ(getDateFromMacOsTimestamp(746'000'000.5), expected(746'000'000));
    // The epoch is midnight UTC, so zones at or east of it already have 1 January while those to
    // the west still have 31 December.
    const qint64 offset
        = QDateTime::fromSecsSinceEpoch(kMacOsEpochSeconds, Qt::LocalTime).offsetFromUtc();
    EXPECT_EQ(getDateFromMacOsTimestamp(0), offset >= 0 ? u"20010101" : u"20001231");
}

TEST(TimeStampTest, DocumentStoreTimestamps)
{
    EXPECT_EQ(parseTimeStamp(0.0), (firebase::Timestamp { 978'307'200, 0 }));
    EXPECT_EQ(parseTimeStamp(1.25), (firebase::Timestamp { 978'307'201, 250'000'000 }));
    // Half a second before 1970: -500,000 microseconds become second -1 plus 500,000,000
    // nanoseconds.
    EXPECT_EQ(parseTimeStamp(-978'307'200.5), (firebase::Timestamp { -1, 500'000'000 }));
}

TEST(TimeStampTest, NumbersThatAreNoInstantFail)
{
    // 1e300 stays finite after scaling, so it is the range limit and not the finiteness test that
    // rejects it.
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity(), 1e300 }) {
        EXPECT_THROW(getDateTimeFromMacOsTimestamp(bad), std::invalid_argument);
        EXPECT_THROW(parseTimeStamp(bad), std::invalid_argument);
    }
    EXPECT_THROW(
        getIsoStringFroMacOsTimestamp(std::numeric_limits<qint64>::max()), std::invalid_argument);
}

} // namespace
} // namespace kestrane::silverstack
