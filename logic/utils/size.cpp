#include "utils/size.h"

#include "utils/text_form.h"

#include <algorithm>
#include <cmath>

namespace kestrane::utils
{

QString Size::toString() const
{
    if (bytes_ == 0)
        return QStringLiteral("0 B");
    static const char *const units[] = { "B", "kB", "MB", "GB", "TB", "PB" };
    // The magnitude as a double: exact up to 2^53 and defined for the smallest 64-bit value too.
    const double magnitude
        = bytes_ < 0 ? -static_cast<double>(bytes_) : static_cast<double>(bytes_);
    const int exponent
        = std::min(5, static_cast<int>(std::floor(std::log(magnitude) * 0.4342944819032518 / 3)));
    const double quotient = magnitude / std::pow(1000.0, exponent);
    return (bytes_ < 0 ? QStringLiteral("-") : QString()) + toStringAsPrecision(quotient, 3)
        + QLatin1Char(' ') + QLatin1String(units[exponent]);
}

} // namespace kestrane::utils
