#include "features/settings/folder_dialog.h"

#include <QCoroSignal>

namespace kestrane::settings
{

QmlFolderDialog::~QmlFolderDialog()
{
    reject();
}

QCoro::Task<std::optional<QString>> QmlFolderDialog::chooseFolder()
{
    reject();
    auto answer = qCoro(this, &QmlFolderDialog::answered);
    Q_EMIT openRequested();
    // Only the answer's own values are read after the wait: the page may have gone meanwhile.
    const auto [path, chosen] = co_await std::move(answer);
    if (!chosen || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void QmlFolderDialog::accept(const QUrl &folder)
{
    Q_EMIT answered(folder.isLocalFile() ? folder.toLocalFile() : folder.toString(), true);
}

void QmlFolderDialog::reject()
{
    Q_EMIT answered(QString(), false);
}

} // namespace kestrane::settings
