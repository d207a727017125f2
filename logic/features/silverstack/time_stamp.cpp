/*
 * Converts between macOS time stamps, ISO 8601 or date texts and the document store's timestamps,
 * with microseconds since 1970 as the common middle form. Conversions from a time stamp first go
 * through one of the two microsFromSeconds overloads, which hold the range checks, so the later
 * steps work on a value that fits qint64. The qint64 overload stays in integer arithmetic, while
 * the double one rounds. No state is kept between calls.
 */
#include "features/silverstack/time_stamp.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrane::silverstack
{
namespace
{

qint64 microsFromSeconds(double seconds)
{
    const double micros = seconds * 1'000'000.0 + static_cast<double>(kMacOsEpochMicroseconds);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    // NaN compares false with both limits, so it needs the isfinite test. The lower limit itself,
    // -2^63, still fits.
    if (!std::isfinite(micros) || micros >= limit || micros < -limit)
        throw std::invalid_argument("the macOS time stamp is not a finite number in range");
    return std::llround(micros);
}

qint64 microsFromSeconds(qint64 seconds)
{
    // The bounds are checked ahead of the arithmetic below, because signed overflow is undefined
    // and could not be detected afterwards.
    constexpr qint64 max
        = (std::numeric_limits<qint64>::max() - kMacOsEpochMicroseconds) / 1'000'000;
    constexpr qint64 min
        = (std::numeric_limits<qint64>::min() + kMacOsEpochMicroseconds) / 1'000'000;
    if (seconds > max || seconds < min)
        throw std::invalid_argument("the macOS time stamp is out of range");
    return seconds * 1'000'000 + kMacOsEpochMicroseconds;
}

QString localDate(qint64 micros)
{
    const utils::DateTime local = utils::DateTime::fromMicrosecondsSinceEpoch(micros, false);
    return QStringLiteral("%1%2%3")
        .arg(local.year(), 4, 10, QLatin1Char('0'))
        .arg(local.month(), 2, 10, QLatin1Char('0'))
        .arg(local.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

utils::DateTime getDateTimeFromMacOsTimestamp(double seconds)
{
    return utils::DateTime::fromMicrosecondsSinceEpoch(microsFromSeconds(seconds), true);
}

QString getIsoStringFroMacOsTimestamp(double seconds)
{
    return getDateTimeFromMacOsTimestamp(seconds).toIso8601String();
}

QString isoStringFromWholeMacOsSeconds(qint64 seconds)
{
    return utils::DateTime::fromMicrosecondsSinceEpoch(microsFromSeconds(seconds), true)
        .toIso8601String();
}

double getMacOsTimestampFromIsoString(QStringView text)
{
    const utils::DateTime value = utils::DateTime::parse(text);
    return static_cast<double>(value.microsecondsSinceEpoch() - kMacOsEpochMicroseconds)
        / 1'000'000.0;
}

QString getDateFromMacOsTimestamp(double seconds)
{
    return localDate(microsFromSeconds(seconds));
}

QString dateFromWholeMacOsSeconds(qint64 seconds)
{
    return localDate(microsFromSeconds(seconds));
}

firebase::Timestamp parseTimeStamp(double seconds)
{
    const qint64 micros = microsFromSeconds(seconds);
    qint64 whole = micros / 1'000'000;
    qint64 rest = micros % 1'000'000;
    // C++ division truncates toward zero, but the fraction must not be negative: -500,000
    // microseconds give 0 and -500,000, which becomes second -1 plus 500,000.
    if (rest < 0) {
        rest += 1'000'000;
        --whole;
    }
    return firebase::Timestamp { whole, static_cast<qint32>(rest * 1000) };
}

} // namespace kestrane::silverstack
