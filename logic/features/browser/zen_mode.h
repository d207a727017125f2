#pragma once
// The switch that hides the browser's chrome; off at first.

#include "app/placeholder.h"
#include "state/change_notifier.h"

namespace kestrane::browser
{

class ZenMode : public state::ChangeNotifier, public app::Placeholder
{
    Q_OBJECT
public:
    ZenMode()
        : app::Placeholder(QStringLiteral("ZenMode"))
    {
    }
    bool isOn() const { return m_on; }
    void setOn(bool on)
    {
        if (on == m_on)
            return;
        m_on = on;
        notifyListeners();
    }

private:
    bool m_on = false;
};

} // namespace kestrane::browser
