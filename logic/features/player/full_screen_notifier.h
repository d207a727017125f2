#pragma once
// The application-wide full-screen switch of the player; off at first.

#include "app/placeholder.h"
#include "state/change_notifier.h"

namespace kestrane::player
{

class FullScreenNotifier : public state::ChangeNotifier, public app::Placeholder
{
    Q_OBJECT
public:
    FullScreenNotifier()
        : app::Placeholder(QStringLiteral("FullScreenNotifier"))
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

} // namespace kestrane::player
