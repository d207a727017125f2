#pragma once
// The short text form of a duration: the whole weeks, days, hours, minutes and seconds that are
// not 0, as "1h, 5min, 3s"; under one second "0s".

#include <QString>

#include <chrono>

namespace kestrane::utils
{

QString shortDuration(std::chrono::milliseconds duration);

} // namespace kestrane::utils
