/*
 * Turns a recorded error into a JSON file together with the latest log lines, then trims the
 * folder to its limit. log() fills a short queue in memory, recordError copies it into the report,
 * and reports() supplies both the public list and the order for removal. Collection starts
 * switched off, so it must be enabled before recordError writes anything.
 */
#include "firebase/crashlytics/firebase_crashlytics.h"

#include "firebase/core/firebase_loggers.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrane::firebase
{
namespace
{
logging::Logger &logger()
{
    return namedLogger(kCrashlyticsLogger);
}
constexpr std::size_t kKeptLines = 64;
} // namespace

FirebaseCrashlytics::FirebaseCrashlytics(QString reportsFolder, int maxReports)
    : m_folder(reportsFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                + QStringLiteral("/crash_reports")
            : std::move(reportsFolder))
    , m_maxReports(maxReports)
{
}

FirebaseCrashlytics &FirebaseCrashlytics::instance()
{
    static FirebaseCrashlytics crashlytics;
    return crashlytics;
}

void FirebaseCrashlytics::setCrashlyticsCollectionEnabled(bool enabled)
{
    if (enabled != m_enabled)
        logger().info(QStringLiteral("Crash report collection ")
            + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    m_enabled = enabled;
}

void FirebaseCrashlytics::log(const QString &message)
{
    m_lines.push_back(message);
    while (m_lines.size() > kKeptLines)
        m_lines.pop_front();
}

// File names begin with the UTC time, so sorting by name puts the oldest first; the removal in
// recordError depends on this order.
QStringList FirebaseCrashlytics::reports() const
{
    QStringList files
        = QDir(m_folder).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    for (QString &f : files)
        f = m_folder + QLatin1Char('/') + f;
    return files;
}

// The kept lines are copied, not cleared, so two errors in a row both carry the lines that led up
// to them.
QString FirebaseCrashlytics::recordError(
    const QString &type, const QString &reason, const QString &stackTrace, bool fatal)
{
    if (!m_enabled) {
        logger().info(QStringLiteral("Crash report not kept (collection is off): ") + type);
        return {};
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray lines;
    for (const QString &l : m_lines)
        lines.append(l);
    const QJsonObject report { { QStringLiteral("time"), now.toString(Qt::ISODateWithMs) },
        { QStringLiteral("fatal"), fatal }, { QStringLiteral("type"), type },
        { QStringLiteral("reason"), reason }, { QStringLiteral("stackTrace"), stackTrace },
        { QStringLiteral("application"), QCoreApplication::applicationName() },
        { QStringLiteral("version"), QCoreApplication::applicationVersion() },
        { QStringLiteral("log"), lines } };
    // Done for each report, since setReportsFolder may have named a folder that does not exist
    // yet.
    QDir().mkpath(m_folder);
    // The time runs from year to millisecond at fixed width, which makes name order equal time
    // order. The random hex number separates reports of the same millisecond.
    const QString path = m_folder + QLatin1Char('/')
        + now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".json");
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves no
    // partial report under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(report).toJson()) < 0
        || !file.commit()) {
        logger().warning(QStringLiteral("Cannot keep the crash report: ") + file.errorString());
        return {};
    }
    logger().info(QStringLiteral("Crash report kept in ") + path);
    // The list already includes the new report: with a limit of 50 and 51 files, the single oldest
    // one goes.
    QStringList files = reports();
    while (files.size() > m_maxReports)
        QFile::remove(files.takeFirst());
    return path;
}

} // namespace kestrane::firebase
