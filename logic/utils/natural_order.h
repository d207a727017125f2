#pragma once
// The natural order of texts, as the browser lists scenes, shots, takes and days: texts compare
// by UTF-16 code unit, except that runs of decimal digits compare by their numeric value, so that
// 2 < 10 < 10A < 11 and 19 < 100. At equal value the run with more leading zeros sorts after
// (1 < 01). A text that is a prefix of the other sorts first. Allocation-free.

#include <QString>
#include <QStringView>

namespace kestrane::utils
{

// Negative, zero or positive as a sorts before, with or after b.
int naturalCompare(QStringView a, QStringView b) noexcept;

inline bool naturalLess(QStringView a, QStringView b) noexcept
{
    return naturalCompare(a, b) < 0;
}

// For std::sort and the like.
struct NaturalLess {
    bool operator()(QStringView a, QStringView b) const noexcept { return naturalLess(a, b); }
};

} // namespace kestrane::utils
