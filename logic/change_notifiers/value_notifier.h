#pragma once
// A change notifier that holds one value and notifies only when a different value is set.

#include "state/change_notifier.h"

namespace kestrane::change_notifiers
{

template <typename T> class ValueNotifier : public state::ChangeNotifier
{
public:
    explicit ValueNotifier(T initial = T {})
        : m_value(std::move(initial))
    {
    }
    const T &value() const { return m_value; }
    void setValue(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        notifyListeners();
    }

private:
    T m_value;
};

} // namespace kestrane::change_notifiers
