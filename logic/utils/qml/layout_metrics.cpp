/*
 * Lets QML ask for page layout numbers: every method hands its width unchanged to the free
 * function of the same name and returns that result, so no layout state is kept here.
 */
#include "utils/qml/layout_metrics.h"

#include "utils/adaptive_padding.h"

namespace kestrane::utils
{

double LayoutMetrics::adaptivePaddingValue(double screenWidth) const
{
    // The utils:: qualifier is needed: unqualified, the name would find this method and recurse
    // without end.
    return utils::adaptivePaddingValue(screenWidth);
}

QVariantMap LayoutMetrics::getAdaptivePadding(double screenWidth) const
{
    const QMarginsF m = utils::getAdaptivePadding(screenWidth);
    return { { QStringLiteral("left"), m.left() }, { QStringLiteral("top"), m.top() },
        { QStringLiteral("right"), m.right() }, { QStringLiteral("bottom"), m.bottom() } };
}

double LayoutMetrics::singleColumnWidth(double availableWidth, double maxWidth) const
{
    return utils::singleColumnWidth(availableWidth, maxWidth);
}

int LayoutMetrics::gridColumns(double availableWidth) const
{
    return utils::gridColumns(availableWidth);
}

} // namespace kestrane::utils
