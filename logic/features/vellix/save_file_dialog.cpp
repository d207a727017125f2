#include "features/vellix/save_file_dialog.h"

#include <QCoroSignal>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace kestrane::vellix
{

QCoro::Task<std::optional<QString>> QmlSaveFileDialog::askSavePath(QString suggestedName)
{
    reject();
    m_suggestedName = std::move(suggestedName);
    const QPointer<QmlSaveFileDialog> self(this);
    auto answer = qCoro(this, &QmlSaveFileDialog::answered);
    Q_EMIT openRequested();
    const auto [path, chosen] = co_await std::move(answer);
    if (!chosen || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QUrl QmlSaveFileDialog::suggestedFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(m_suggestedName));
}

void QmlSaveFileDialog::accept(const QUrl &file)
{
    Q_EMIT answered(file.isLocalFile() ? file.toLocalFile() : file.toString(), true);
}

void QmlSaveFileDialog::reject()
{
    Q_EMIT answered(QString(), false);
}

} // namespace kestrane::vellix
