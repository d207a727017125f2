#pragma once
// The save-file dialog as the missing-files page opens it: the page's chooser
// (utils/FileChooserDialog.qml, saving) answers the requests of this object. Tests hand the page
// model another ISaveFileDialog.

#include "features/vellix/missing_files_csv.h"
#include "utils/qml/dialog_bridge.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kestrane::vellix
{

class QmlSaveFileDialog : public utils::DialogBridge, public ISaveFileDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The missing-files page's model hands it out")
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY openRequested)

public:
    using utils::DialogBridge::DialogBridge;

    // Asks the page to open its dialog; an earlier question still open is cancelled.
    QCoro::Task<std::optional<QString>> askSavePath(QString suggestedName) override;
    QString suggestedName() const { return m_suggestedName; }
    // The user's documents folder where it exists, else the home folder.
    QString startFolder() const override;

private:
    QString m_suggestedName;
};

} // namespace kestrane::vellix
