#include "utils/natural_order.h"

namespace kestrane::utils
{
namespace
{

inline bool isDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// The end of the digit run that starts at (or continues through) position i.
inline qsizetype runEnd(QStringView s, qsizetype i) noexcept
{
    while (i < s.size() && isDigit(s[i].unicode()))
        ++i;
    return i;
}

// The number that runs over [start, end) of a against the one over [start, endB) of b.
int compareRuns(
    QStringView a, qsizetype endA, QStringView b, qsizetype endB, qsizetype start) noexcept
{
    qsizetype sigA = start;
    while (sigA < endA && a[sigA] == u'0')
        ++sigA;
    qsizetype sigB = start;
    while (sigB < endB && b[sigB] == u'0')
        ++sigB;
    const qsizetype lengthA = endA - sigA;
    const qsizetype lengthB = endB - sigB;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    for (qsizetype k = 0; k < lengthA; ++k) {
        const char16_t ca = a[sigA + k].unicode();
        const char16_t cb = b[sigB + k].unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Equal value: more leading zeros sort after.
    const qsizetype zerosA = sigA - start;
    const qsizetype zerosB = sigB - start;
    if (zerosA != zerosB)
        return zerosA < zerosB ? -1 : 1;
    return 0;
}

} // namespace

int naturalCompare(QStringView a, QStringView b) noexcept
{
    const qsizetype common = a.size() < b.size() ? a.size() : b.size();
    qsizetype i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    if (i == common) {
        if (a.size() == b.size())
            return 0;
        return a.size() < b.size() ? -1 : 1; // the prefix first
    }
    const char16_t ca = a[i].unicode();
    const char16_t cb = b[i].unicode();
    const bool digitA = isDigit(ca);
    const bool digitB = isDigit(cb);
    if (digitA && digitB) {
        // The runs begin where the digits of the common part begin.
        qsizetype start = i;
        while (start > 0 && isDigit(a[start - 1].unicode()))
            --start;
        const int byValue = compareRuns(a, runEnd(a, i), b, runEnd(b, i), start);
        if (byValue != 0)
            return byValue;
    } else if ((digitA || digitB) && i > 0 && isDigit(a[i - 1].unicode())) {
        // Only one number goes on: that one is larger.
        return digitA ? 1 : -1;
    }
    return ca < cb ? -1 : 1;
}

} // namespace kestrane::utils
