#pragma once
// Crash reports. While collection is on, every recorded error becomes one JSON file in the
// reports folder ("<application-support folder>/crash_reports"), written whole, with the last
// log lines given through log(); the oldest files beyond a limit are removed. Each report is
// also logged (logger "Crashlytics"). While collection is off nothing is written.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>

namespace kestrane::firebase
{

class FirebaseCrashlytics
{
public:
    // reportsFolder empty: "<application-support folder>/crash_reports".
    explicit FirebaseCrashlytics(QString reportsFolder = QString(), int maxReports = 50);

    static FirebaseCrashlytics &instance();

    void setCrashlyticsCollectionEnabled(bool enabled);
    bool isCrashlyticsCollectionEnabled() const { return m_enabled; }

    // A line kept for the next report (the last 64 are kept).
    void log(const QString &message);
    // Records an error; returns the report's file, or the empty text when nothing was written
    // (collection off, or the write failed, which is logged).
    QString recordError(
        const QString &type, const QString &reason, const QString &stackTrace, bool fatal);

    const QString &reportsFolder() const { return m_folder; }
    // Where later reports go (the application's start sets its application-support folder).
    void setReportsFolder(QString folder) { m_folder = std::move(folder); }
    QStringList reports() const;

private:
    QString m_folder;
    int m_maxReports;
    bool m_enabled = false;
    std::deque<QString> m_lines;
};

} // namespace kestrane::firebase
