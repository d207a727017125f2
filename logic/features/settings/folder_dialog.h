#pragma once
// The folder chooser as the settings ask for it: no initial folder (it starts at home), no title.
// On screen the settings page's chooser (utils/FileChooserDialog.qml) answers the requests of a
// QmlFolderDialog; tests hand the state holder another IFolderDialog.

#include "utils/qml/dialog_bridge.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::settings
{

class IFolderDialog
{
public:
    virtual ~IFolderDialog() = default;
    // The chosen folder's path, or none when the person cancels.
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;
};

class QmlFolderDialog : public utils::DialogBridge, public IFolderDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page's model hands it out")

public:
    using utils::DialogBridge::DialogBridge;

    // Asks the page to open its dialog; an earlier question still open is cancelled.
    QCoro::Task<std::optional<QString>> chooseFolder() override { return ask(); }
};

} // namespace kestrane::settings
