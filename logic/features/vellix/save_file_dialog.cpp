#include "features/vellix/save_file_dialog.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrane::vellix
{

QCoro::Task<std::optional<QString>> QmlSaveFileDialog::askSavePath(QString suggestedName)
{
    m_suggestedName = std::move(suggestedName);
    return ask();
}

QUrl QmlSaveFileDialog::suggestedFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(m_suggestedName));
}

} // namespace kestrane::vellix
