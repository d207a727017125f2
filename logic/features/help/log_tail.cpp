#include "features/help/log_tail.h"

#include "channels/plugin_registry.h"
#include "embedding/platform_services.h"

#include <QFile>
#include <QStandardPaths>

namespace kestrane::help
{

QString currentLogFilePath()
{
    auto *registry = channels::PluginRegistry::current();
    QString folder;
    if (auto paths = registry ? registry->lookup<embedding::IPathProvider>() : nullptr)
        folder = paths->applicationSupportPath();
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QStringLiteral("/KESTRANE.log");
}

QString lastCharacters(QStringView text, qsizetype maxCharacters)
{
    const qsizetype start = text.size() > maxCharacters ? text.size() - maxCharacters : 0;
    return text.mid(start).toString();
}

QString readLogTail(const QString &path, qsizetype maxCharacters)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LogReadError(QStringLiteral("Cannot read the log file ") + path + QStringLiteral(": ")
            + file.errorString());
    // A UTF-16 code unit takes at most three bytes of UTF-8 (an invalid byte decodes to one
    // replacement character), so the last 3 * maxCharacters bytes hold the tail; the few bytes
    // more let the decoding start on a character boundary.
    const qint64 needed = 3 * qint64(maxCharacters) + 4;
    const qint64 size = file.size();
    qint64 offset = size > needed ? size - needed : 0;
    if (offset > 0 && !file.seek(offset))
        throw LogReadError(QStringLiteral("Cannot read the log file ") + path + QStringLiteral(": ")
            + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LogReadError(QStringLiteral("Cannot read the log file ") + path + QStringLiteral(": ")
            + file.errorString());
    if (offset > 0) {
        // Skip the continuation bytes of a character that began before the part read; whole-file
        // decoding ends that character at the same byte.
        qsizetype skip = 0;
        while (skip < bytes.size() && skip < 3
            && (static_cast<unsigned char>(bytes.at(skip)) & 0xC0) == 0x80)
            ++skip;
        bytes.remove(0, skip);
    }
    const QString text = QString::fromUtf8(bytes);
    return lastCharacters(text, maxCharacters);
}

} // namespace kestrane::help
