#pragma once
// The setter of a QObject property that notifies only on a change:
//
//   void Page::setBusy(bool busy)
//   {
//       if (state::setIfChanged(m_busy, busy))
//           Q_EMIT busyChanged();
//   }

#include <utility>

namespace kestrane::state
{

// Stores `value` in `field` unless they are equal already; returns whether `field` changed.
template <typename T, typename U> bool setIfChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace kestrane::state
