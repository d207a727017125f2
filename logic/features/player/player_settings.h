#pragma once
// The user settings that every player's controls follow, shared by all players: whether the
// position display shows the running time code. A change made through one player reaches every
// player at once; a change of the stored settings (another user signed in) reaches them too.

#include "state/change_notifier.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kestrane::player
{

class PlayerSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screens make the player settings")
    Q_PROPERTY(bool showTimecode READ showTimecode WRITE setShowTimecode NOTIFY showTimecodeChanged)

public:
    struct Sources {
        // The stored setting "showTimecode" and where a change goes (unset: on, and a change
        // is kept here only).
        std::function<bool()> showTimecode;
        std::function<void(bool)> setShowTimecode;
        // Tells of every change of the stored settings (null: none).
        state::ChangeNotifier *changes = nullptr;
    };

    explicit PlayerSettings(Sources sources, QObject *parent = nullptr);

    bool showTimecode() const;
    void setShowTimecode(bool show);

Q_SIGNALS:
    void showTimecodeChanged();

private:
    Sources m_sources;
    bool m_kept = true;
};

} // namespace kestrane::player
