/*
 * Expresses the standard binary searches as list indexes and builds the two neighbour lookups on
 * them.
 */
#include "utils/bisect.h"

#include <algorithm>

namespace kestrane::utils
{

qsizetype bisectLeft(const QList<qint64> &sorted, qint64 value)
{
    return std::lower_bound(sorted.cbegin(), sorted.cend(), value) - sorted.cbegin();
}

qsizetype bisectRight(const QList<qint64> &sorted, qint64 value)
{
    return std::upper_bound(sorted.cbegin(), sorted.cend(), value) - sorted.cbegin();
}

qint64 getRight(const QList<qint64> &sorted, qint64 value)
{
    const qsizetype i = bisectRight(sorted, value);
    return i < sorted.size() ? sorted.at(i) : value;
}

qint64 getLeft(const QList<qint64> &sorted, qint64 value)
{
    const qsizetype i = bisectLeft(sorted, value);
    // In [10, 20, 30], 25 has insertion point 2 and gives 10; 20 has insertion point 1 and gives
    // 0.
    return i >= 2 ? sorted.at(i - 2) : 0;
}

} // namespace kestrane::utils
