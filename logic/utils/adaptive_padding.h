#pragma once
// Page paddings that follow the window's width.
//
// The adaptive padding v is a seventieth of the width, at most 24 logical pixels; AdaptivePadding
// pads by v at the sides and v / 2 on top, SingleColumnLayout centres a column of limited width
// with the same padding. The QML components AdaptivePadding.qml and SingleColumnLayout.qml read
// these values through the QML singleton LayoutMetrics (utils/qml/layout_metrics.h).

#include <QMarginsF>

#include <optional>

namespace kestrane::utils
{

// min(width / 70, 24).
double adaptivePaddingValue(double screenWidth);

// The padding of AdaptivePadding: left and right v, top v / 2, bottom 0; given values win.
QMarginsF adaptivePadding(double screenWidth, std::optional<double> left = std::nullopt,
    std::optional<double> right = std::nullopt, std::optional<double> top = std::nullopt);

// The padding of the jobs and reports pages: 12 at top and bottom; at the sides 12, or, on a
// screen wider than 600, a sixth of the width but at least 24.
QMarginsF getAdaptivePadding(double screenWidth);

// The width of SingleColumnLayout's box: the available width capped at maxWidth.
double singleColumnWidth(double availableWidth, double maxWidth);

// The columns of the browser's grids of picture cards: one per 190 logical pixels of the
// available width, rounded half away from zero, at least one.
int gridColumns(double availableWidth);

} // namespace kestrane::utils
