/*
 * Computes margins, a box width and a column count from a width alone, without any state.
 */
#include "utils/adaptive_padding.h"

#include <algorithm>
#include <cmath>

namespace kestrane::utils
{

double adaptivePaddingValue(double screenWidth)
{
    return std::min(screenWidth / 70.0, 24.0);
}

QMarginsF adaptivePadding(double screenWidth, std::optional<double> left,
    std::optional<double> right, std::optional<double> top)
{
    const double v = adaptivePaddingValue(screenWidth);
    // QMarginsF takes left, top, right, bottom, unlike the parameters here. A width of 1400 gives
    // 20, 10, 20, 0.
    return QMarginsF(left.value_or(v), top.value_or(v / 2), right.value_or(v), 0);
}

QMarginsF getAdaptivePadding(double screenWidth)
{
    const double side = screenWidth > 600 ? std::max(screenWidth / 30 * 5, 24.0) : 12.0;
    return QMarginsF(side, 12, side, 12);
}

double singleColumnWidth(double availableWidth, double maxWidth)
{
    // A negative available width gives 0.
    return std::max(0.0, std::min(availableWidth, maxWidth));
}

} // namespace kestrane::utils

namespace kestrane::utils
{

int gridColumns(double availableWidth)
{
    // 285 / 190 = 1.5 gives two columns.
    return std::max(1, int(std::round(availableWidth / 190.0)));
}

} // namespace kestrane::utils
