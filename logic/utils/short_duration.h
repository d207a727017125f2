#pragma once
// The short text form of a duration used by the transfer and job screens: the whole weeks, then
// the days of the week, the hours of the day, the minutes and the seconds, each that is not 0
// written as the number directly followed by "w", "d", "h", "min" or "s", joined by ", "
// (3903 s read "1h, 5min, 3s"); under one second it reads "0s".

#include <QString>

#include <chrono>

namespace kestrane::utils
{

// Parts of a second are left out.
QString shortDuration(std::chrono::milliseconds duration);

} // namespace kestrane::utils
