/*
 * Carries a question from C++ to a QML dialog and its answer back, with the answered signal as the
 * only link between the two. Each accept or reject emits that signal, and the coroutine in ask
 * resumes with the values it carried. The static functions are independent of any question and
 * give the dialog its view of the file system.
 */
#include "utils/qml/dialog_bridge.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>

namespace kestrane::utils
{

QCoro::Task<std::optional<QString>> DialogBridge::ask()
{
    // Has to precede the new wait, or the question would receive its own cancellation.
    reject();
    // The wait is set up before the page is told to open, so that an answer given straight from a
    // handler of openRequested is not missed.
    auto answer = qCoro(this, &DialogBridge::answered);
    Q_EMIT openRequested();
    // Only the answer's own values are read after the wait: the page may have gone meanwhile.
    const auto [path, chosen] = co_await std::move(answer);
    // An accepted but empty path, as from an empty URL, counts as no choice.
    if (!chosen || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void DialogBridge::accept(const QUrl &url)
{
    // A URL that is not a local file has no path, so its full text is passed on.
    Q_EMIT answered(url.isLocalFile() ? url.toLocalFile() : url.toString(), true);
}

void DialogBridge::acceptPath(const QString &path)
{
    Q_EMIT answered(path, true);
}

void DialogBridge::reject()
{
    Q_EMIT answered(QString(), false);
}

QString DialogBridge::startFolder() const
{
    return QDir::homePath();
}

bool DialogBridge::isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool DialogBridge::exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString DialogBridge::parentFolder(const QString &path)
{
    // Cleaning drops a trailing slash, which would otherwise make the folder its own parent:
    // "/a/b/" gives "/a".
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean == QLatin1String("/"))
        return QString();
    return QFileInfo(clean).absolutePath();
}

QString DialogBridge::cleanPath(const QString &path)
{
    // A relative path is taken from the current directory; links are not resolved, so the path
    // need not exist.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString DialogBridge::joined(const QString &folder, const QString &name)
{
    return QDir(QDir::cleanPath(folder)).filePath(name);
}

QVariantList DialogBridge::entriesOf(const QString &folder, bool withFiles)
{
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (withFiles)
        filters |= QDir::Files;
    QVariantList entries;
    for (const QFileInfo &entry :
        QDir(folder).entryInfoList(filters, QDir::DirsFirst | QDir::Name | QDir::IgnoreCase))
        entries.append(QVariantMap { { QStringLiteral("name"), entry.fileName() },
            { QStringLiteral("path"), entry.absoluteFilePath() },
            { QStringLiteral("folder"), entry.isDir() } });
    return entries;
}

bool DialogBridge::validFileName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace kestrane::utils
