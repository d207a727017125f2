/*
 * Converts between instants, kept as microseconds since 1970 in UTC, and calendar fields or ISO
 * 8601 text. Fields are first counted as though the clock showed UTC; for a local value the zone's
 * offset is then taken off. The way back adds the offset and splits the sum into days and time of
 * day, and both text forms are made from those fields. The calendar arithmetic is done here in
 * integers, while Qt supplies the local offsets and the current time.
 */
#include "utils/date_time.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <cstdlib>

namespace kestrane::utils
{
namespace
{

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Rounds down where C++ division truncates towards zero, so that times before 1970 fall into the
// right unit: floorDiv(-1, 1000) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// For a positive b the result lies in 0 to b - 1 even when a is negative: floorMod(-1, 12) is 11.
qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar (year 0 exists).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Normalise the month first so that month overflow rolls into the year.
    y += floorDiv(m - 1, 12);
    // Month 13 becomes 1 with the year already raised by one; month 0 becomes 12 of the year
    // before.
    m = floorMod(m - 1, 12) + 1;
    // Years are counted from March here, which puts the leap day at the very end; January and
    // February belong to the previous year.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Days since 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same years starting in March.
void civilFromDays(qint64 z, int &year, int &month, int &day)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Removes the leap days so that division by 365 gives a year from 0 to 399. The last term
    // matters on an era's final day: for 146096 the quotient would otherwise be 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

// The day and the time are only multiplied and added, so values out of range roll over: 32 January
// is 1 February.
qint64 wallMicros(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
    qint64 millisecond, qint64 microsecond)
{
    return daysFromCivil(year, month, 1) * kMicrosPerDay + (day - 1) * kMicrosPerDay
        + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + millisecond * 1000
        + microsecond;
}

// The local zone's offset from UTC, in seconds, at the given instant.
int localOffsetAt(qint64 utcMicros)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000), Qt::LocalTime).offsetFromUtc();
}

// The instant at which the local wall clock shows the given time. In a gap of a daylight-saving
// change the clock time is taken with the offset before the change.
qint64 localWallToInstant(qint64 wall)
{
    // The offset depends on the instant being sought, so the wall time itself serves as a first
    // approximation. With a change from +1 h to +2 h at 01:00 UTC, the wall time 01:30 first gives
    // +2 h and 23:30; the offset there is +1 h, so the result is 00:30 UTC.
    const int first = localOffsetAt(wall);
    const qint64 guess = wall - first * kMicrosPerSecond;
    const int second = localOffsetAt(guess);
    if (second == first)
        return guess;
    const qint64 other = wall - second * kMicrosPerSecond;
    // When neither offset agrees with the instant it leads to, the clock skipped this wall time
    // and the first guess stands.
    return localOffsetAt(other) == second ? other : guess;
}

QString digits(qint64 value, int width)
{
    // The sign is added after padding, so -5 at width 4 is "-0005". Longer numbers are not cut.
    const QString text = QString::number(std::llabs(value)).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString fourDigitYear(int year)
{
    return digits(year, 4);
}

QString sixDigitYear(int year)
{
    const QString text = QString::number(std::abs(year)).rightJustified(6, QLatin1Char('0'));
    return (year < 0 ? QLatin1Char('-') : QLatin1Char('+')) + text;
}

QString formatted(const DateTime &value, QChar separator, bool longYears)
{
    const DateTime::Fields f = value.fields();
    // Year 12024 is "+012024" in the ISO form and "12024" in toString().
    const QString year = (longYears && (f.year < -9999 || f.year > 9999)) ? sixDigitYear(f.year)
                                                                          : fourDigitYear(f.year);
    QString text = year + QLatin1Char('-') + digits(f.month, 2) + QLatin1Char('-')
        + digits(f.day, 2) + separator + digits(f.hour, 2) + QLatin1Char(':') + digits(f.minute, 2)
        + QLatin1Char(':') + digits(f.second, 2) + QLatin1Char('.') + digits(f.millisecond, 3);
    if (f.microsecond != 0)
        text += digits(f.microsecond, 3);
    if (value.isUtc())
        text += QLatin1Char('Z');
    return text;
}

bool isLeap(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(qint64 year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

} // namespace

DateTimeFormatError::DateTimeFormatError(const QString &text)
    : std::invalid_argument(
        QStringLiteral("Invalid date format \"%1\"").arg(text).toUtf8().toStdString())
    , text_(text)
{
}

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc)
{
    return DateTime(microseconds, isUtc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(qint64 milliseconds, bool isUtc)
{
    return DateTime(milliseconds * 1000, isUtc);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
    int millisecond, int microsecond)
{
    return DateTime(
        wallMicros(year, month, day, hour, minute, second, millisecond, microsecond), true);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
    int millisecond, int microsecond)
{
    return DateTime(localWallToInstant(wallMicros(
                        year, month, day, hour, minute, second, millisecond, microsecond)),
        false);
}

DateTime DateTime::now()
{
    // The clock is read in milliseconds, so the microsecond field is 0.
    return DateTime(QDateTime::currentMSecsSinceEpoch() * 1000, false);
}

DateTime DateTime::nowUtc()
{
    return DateTime(QDateTime::currentMSecsSinceEpoch() * 1000, true);
}

DateTime DateTime::fromQDateTime(const QDateTime &dateTime)
{
    // A value in a named time zone keeps its instant, but its fields are then shown in the
    // machine's zone.
    const bool utc = dateTime.timeSpec() == Qt::UTC || dateTime.timeSpec() == Qt::OffsetFromUTC;
    return DateTime(dateTime.toMSecsSinceEpoch() * 1000, utc);
}

std::optional<DateTime> DateTime::tryParse(QStringView text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 the whole zone designator,
    // 9 its sign, 10 and 11 the offset's hours and minutes. The zone sits inside the optional time
    // part, so a date alone cannot have one.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)" // date
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$")); // zone
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const auto number = [&m](int group) -> qint64 {
        const QStringView captured = m.capturedView(group);
        // A part left out counts as 0, so a date alone means midnight.
        return captured.isEmpty() ? 0 : captured.toLongLong();
    };
    const qint64 year = number(1);
    const qint64 month = number(2);
    const qint64 day = number(3);
    const qint64 hour = number(4);
    const qint64 minute = number(5);
    const qint64 second = number(6);
    qint64 fraction = 0; // microseconds
    const QStringView fractionText = m.capturedView(7);
    // Always fills six places: "5" becomes 500000 and "1234567" becomes 123456.
    for (int i = 0; i < 6; ++i) {
        fraction *= 10;
        if (i < fractionText.size())
            fraction += fractionText.at(i).unicode() - u'0';
    }
    // The month has to be checked before daysInMonth runs, because it indexes a table with it.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, static_cast<int>(month))
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    const qint64 wall = wallMicros(year, month, day, hour, minute, second, 0, fraction);
    // Group 9 would not do here, since "Z" has no sign.
    if (m.capturedView(8).isEmpty())
        return DateTime(localWallToInstant(wall), false);

    qint64 offsetMinutes = 0;
    if (!m.capturedView(9).isEmpty()) {
        const qint64 offsetHours = number(10);
        const qint64 offsetMins = number(11);
        if (offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = offsetHours * 60 + offsetMins;
        if (m.capturedView(9) == u"-")
            offsetMinutes = -offsetMinutes;
    }
    // 14:00+02:00 is 12:00 UTC; the offset itself is not kept.
    return DateTime(wall - offsetMinutes * 60 * kMicrosPerSecond, true);
}

DateTime DateTime::parse(QStringView text)
{
    if (auto value = tryParse(text))
        return *value;
    throw DateTimeFormatError(text.toString());
}

qint64 DateTime::millisecondsSinceEpoch() const
{
    return floorDiv(micros_, 1000);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

int DateTime::offsetFromUtcSeconds() const
{
    return utc_ ? 0 : localOffsetAt(micros_);
}

DateTime::Fields DateTime::fields() const
{
    // Shifted so that splitting it like a UTC count yields the local clock. One microsecond before
    // 1970 in UTC gives day -1 and 23:59:59.999999.
    const qint64 wall = micros_ + offsetFromUtcSeconds() * kMicrosPerSecond;
    Fields f;
    civilFromDays(floorDiv(wall, kMicrosPerDay), f.year, f.month, f.day);
    qint64 rest = floorMod(wall, kMicrosPerDay);
    f.microsecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    f.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    f.second = static_cast<int>(rest % 60);
    rest /= 60;
    f.minute = static_cast<int>(rest % 60);
    f.hour = static_cast<int>(rest / 60);
    return f;
}

QString DateTime::toIso8601String() const
{
    return formatted(*this, QLatin1Char('T'), true);
}

QString DateTime::toString() const
{
    return formatted(*this, QLatin1Char(' '), false);
}

size_t qHash(const DateTime &value, size_t seed) noexcept
{
    // Uses the same two members as equality, so equal values have equal hashes.
    return qHashMulti(seed, value.microsecondsSinceEpoch(), value.isUtc());
}

} // namespace kestrane::utils
