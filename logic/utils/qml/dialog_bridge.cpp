#include "utils/qml/dialog_bridge.h"

#include <QCoroSignal>

namespace kestrane::utils
{

QCoro::Task<std::optional<QString>> DialogBridge::ask()
{
    reject();
    auto answer = qCoro(this, &DialogBridge::answered);
    Q_EMIT openRequested();
    // Only the answer's own values are read after the wait: the page may have gone meanwhile.
    const auto [path, chosen] = co_await std::move(answer);
    if (!chosen || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void DialogBridge::accept(const QUrl &url)
{
    Q_EMIT answered(url.isLocalFile() ? url.toLocalFile() : url.toString(), true);
}

void DialogBridge::reject()
{
    Q_EMIT answered(QString(), false);
}

} // namespace kestrane::utils
