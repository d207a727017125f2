#pragma once
// Silverstack keeps dates as macOS time stamps: seconds since 2001-01-01 00:00:00 UTC.

#include "firebase/firestore/value_types.h"
#include "utils/date_time.h"

#include <QString>
#include <QStringView>

#include <concepts>

namespace kestrane::silverstack
{

// The macOS epoch, in seconds and microseconds after 1970-01-01 00:00:00 UTC.
inline constexpr qint64 kMacOsEpochSeconds = 978'307'200;
inline constexpr qint64 kMacOsEpochMicroseconds = 978'307'200'000'000;

// The functions below throw std::invalid_argument for a time stamp that is not a finite number
// or lies beyond the range of microseconds since 1970.

// The UTC date-time, rounded to the nearest microsecond (halves away from zero).
utils::DateTime getDateTimeFromMacOsTimestamp(double seconds);
// The same instant as an ISO 8601 text ending in "Z"; whole seconds are converted exactly.
QString getIsoStringFroMacOsTimestamp(double seconds);
QString isoStringFromWholeMacOsSeconds(qint64 seconds);
template <std::integral Seconds> QString getIsoStringFroMacOsTimestamp(Seconds seconds)
{
    return isoStringFromWholeMacOsSeconds(static_cast<qint64>(seconds));
}
// An ISO 8601 text (local time without a zone designator) back to seconds since the macOS epoch.
// Throws utils::DateTimeFormatError for a text that is not an ISO 8601 date-time.
double getMacOsTimestampFromIsoString(QStringView text);
// The local calendar date of the instant, "yyyyMMdd".
QString getDateFromMacOsTimestamp(double seconds);
QString dateFromWholeMacOsSeconds(qint64 seconds);
template <std::integral Seconds> QString getDateFromMacOsTimestamp(Seconds seconds)
{
    return dateFromWholeMacOsSeconds(static_cast<qint64>(seconds));
}
// The instant as the document store's timestamp.
firebase::Timestamp parseTimeStamp(double seconds);

} // namespace kestrane::silverstack
