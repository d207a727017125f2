/*
 * Opens the save dialog through the dialog bridge and picks its start folder.
 */
#include "features/vellix/save_file_dialog.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrane::vellix
{

QCoro::Task<std::optional<QString>> QmlSaveFileDialog::askSavePath(QString suggestedName)
{
    // Stored before asking, so that a page reading the name on openRequested gets this one, not
    // the former.
    m_suggestedName = std::move(suggestedName);
    return ask();
}

QString QmlSaveFileDialog::startFolder() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return documents;
    return utils::DialogBridge::startFolder();
}

} // namespace kestrane::vellix
