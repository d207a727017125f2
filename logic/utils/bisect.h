#pragma once
// Bisection over a list sorted ascending, used by the player to step between speech segments.

#include <QList>
#include <QtGlobal>

namespace kestrane::utils
{

// The first index whose element is not less than value (the list's length when there is none).
qsizetype bisectLeft(const QList<qint64> &sorted, qint64 value);
// The first index whose element is greater than value (the list's length when there is none).
qsizetype bisectRight(const QList<qint64> &sorted, qint64 value);
// The first element after value, or value itself when there is none.
qint64 getRight(const QList<qint64> &sorted, qint64 value);
// The element two places before the insertion point of value, or 0: from inside a segment this is
// the start of the previous segment.
qint64 getLeft(const QList<qint64> &sorted, qint64 value);

} // namespace kestrane::utils
