#pragma once
// Dates written the way a locale writes a skeleton of fields (ICU's date-pattern generator and
// SimpleDateFormat), in the process's time zone.

#include <QString>

#include <optional>

namespace kestrane::intl
{

// The instant (milliseconds since the epoch) in the locale's best pattern for the skeleton
// ("yMMMd": "Mar 5, 2024" in "en_US", "5. März 2024" in "de"); nothing when ICU has no pattern or
// formatter for the locale.
std::optional<QString> formatSkeleton(
    qint64 millisecondsSinceEpoch, const QString &skeleton, const QString &localeName);

} // namespace kestrane::intl
