#pragma once
// The running applications of this user, and asking one of them to terminate.
//
// On Linux an application is a process of this user, read from /proc. Its names are the base name
// of its executable (/proc/<pid>/exe) and the base name of the first element of its command line
// (/proc/<pid>/cmdline). A process has a bundle identifier when one of its names equals the
// identifier ("io.brennholt.kestrane-uploader") or the identifier's last dot-separated component
// ("kestrane-uploader"), the usual name of an installed program. Terminating sends SIGTERM.

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrane::shell
{

struct RunningApplication {
    qint64 processId = 0;
    QStringList names; // executable and command-line base names, without duplicates
    bool operator==(const RunningApplication &) const = default;
};

// Whether the application carries the bundle identifier (see above).
bool hasBundleIdentifier(const RunningApplication &application, const QString &bundleIdentifier);

class IRunningApplications
{
public:
    virtual ~IRunningApplications() = default;
    virtual QList<RunningApplication> runningApplications() = 0;
    // Asks the application to terminate; false when the request could not be sent.
    virtual bool terminate(const RunningApplication &application) = 0;
};

class ProcRunningApplications final : public IRunningApplications
{
public:
    // procRoot: the proc file system ("/proc"; tests give a folder of their own).
    explicit ProcRunningApplications(QString procRoot = QStringLiteral("/proc"));

    // This user's processes other than this one.
    QList<RunningApplication> runningApplications() override;
    bool terminate(const RunningApplication &application) override;

private:
    QString m_procRoot;
};

} // namespace kestrane::shell
