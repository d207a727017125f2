/*
 * Finds the machine's identity and caches it for the process. getSystemUUID calls readSystemUuid
 * with the default sources; that runs ioreg if it is executable and has parseIoregPlatformUuid
 * pick the value out, or else takes the first id file with text in it. Once ioreg is chosen, its
 * failure throws and the files are not tried.
 */
#include "utils/system_uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <optional>

namespace kestrane::utils
{

SystemUuidError::SystemUuidError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

QString parseIoregPlatformUuid(const QByteArray &output)
{
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("IOPlatformUUID")))
            continue;
        // For example, "IOPlatformUUID" = "AB-12" splits into two pieces, and the last loses its
        // quotes to give AB-12.
        QString value = line.split(QStringLiteral("= ")).constLast();
        value.remove(QLatin1Char('"'));
        return value;
    }
    throw SystemUuidError(QStringLiteral("No IOPlatformUUID in the output of ioreg"));
}

QString readSystemUuid(const SystemUuidSources &sources)
{
    if (QFileInfo(sources.ioregPath).isExecutable()) {
        QProcess process;
        process.start(sources.ioregPath,
            { QStringLiteral("-d2"), QStringLiteral("-c"),
                QStringLiteral("IOPlatformExpertDevice") });
        // The wait returns false if the process cannot start or runs past 30 seconds; a crash
        // shows in the exit status.
        if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit)
            throw SystemUuidError(QStringLiteral("Could not run %1: %2")
                                      .arg(sources.ioregPath, process.errorString()));
        return parseIoregPlatformUuid(process.readAllStandardOutput());
    }
    QStringList tried;
    for (const QString &path : sources.idFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            tried.append(path + QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
            continue;
        }
        // Trimming drops the closing newline, and a file of mere whitespace counts as empty, so
        // the next one is tried.
        const QString id = QString::fromUtf8(file.readAll()).trimmed();
        if (!id.isEmpty())
            return id;
        tried.append(path + QStringLiteral(" (empty)"));
    }
    throw SystemUuidError(
        QStringLiteral("No machine identity: %1 is absent and none of %2 could be read")
            .arg(sources.ioregPath, tried.join(QStringLiteral(", "))));
}

QString getSystemUUID()
{
    static QMutex mutex;
    static std::optional<QString> cached;
    // Held during the read too, so threads that call at the same time wait for one result.
    const QMutexLocker lock(&mutex);
    if (!cached)
        cached = readSystemUuid(SystemUuidSources {});
    return *cached;
}

} // namespace kestrane::utils
