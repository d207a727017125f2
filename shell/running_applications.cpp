/*
 * Lists this user's processes by walking the numbered folders of a proc file system, and asks a
 * chosen one to end with a signal. A listing collects up to two names per process, from the
 * executable link and from the command line, and the identifier check compares against those
 * names. Nothing is cached: each listing reads the folders anew, so an entry describes a process
 * as it was at that moment.
 */
#include "running_applications.h"

#include "shell_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace kestrane::shell
{
namespace
{

// The marker goes before the last slash is sought: "/opt/old/kestrane-uploader (deleted)" gives
// "kestrane-uploader". A path without a slash is returned whole.
QString baseName(QString path)
{
    // The link of a replaced or removed executable ends in " (deleted)".
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString firstCommandLineElement(const QString &cmdlinePath)
{
    QFile file(cmdlinePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The elements are separated by NUL bytes. Reading at most 4096 bytes bounds the work; a
    // longer first element is cut there.
    const QByteArray content = file.read(4096);
    const qsizetype end = content.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? content : content.left(end));
}

} // namespace

bool hasBundleIdentifier(const RunningApplication &application, const QString &bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return false;
    // "io.brennholt.kestrane-uploader" gives "kestrane-uploader". An identifier ending in a dot
    // gives an empty component, which must not match, so then the full identifier alone counts.
    const QString lastComponent = bundleIdentifier.section(QLatin1Char('.'), -1);
    for (const QString &name : application.names) {
        if (name == bundleIdentifier || (!lastComponent.isEmpty() && name == lastComponent))
            return true;
    }
    return false;
}

ProcRunningApplications::ProcRunningApplications(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

QList<RunningApplication> ProcRunningApplications::runningApplications()
{
    QList<RunningApplication> result;
    const qint64 self = QCoreApplication::applicationPid();
    const uint user = ::getuid();
    const QDir root(m_procRoot);
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // Drops folders such as "self" and "sys", whose names are not numbers, and this process
        // itself.
        if (!numeric || pid <= 0 || pid == self)
            continue;
        const QString dir = root.filePath(entry);
        if (QFileInfo(dir).ownerId() != user)
            continue;
        RunningApplication application;
        application.processId = pid;
        const QString executable = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        // Without a readable link, the command line alone can supply a name.
        if (!executable.isEmpty())
            application.names.append(baseName(executable));
        const QString first = firstCommandLineElement(dir + QStringLiteral("/cmdline"));
        if (!first.isEmpty() && !application.names.contains(baseName(first)))
            application.names.append(baseName(first));
        // A process with neither name, such as a kernel thread, is left out.
        if (!application.names.isEmpty())
            result.append(application);
    }
    return result;
}

bool ProcRunningApplications::terminate(const RunningApplication &application)
{
    // kill() gives zero and negative numbers a wider meaning: 0 signals the caller's whole process
    // group.
    if (application.processId <= 0)
        return false;
    // Success means the signal was sent, not that the process has ended; it may handle or ignore
    // SIGTERM.
    if (::kill(pid_t(application.processId), SIGTERM) != 0) {
        qCWarning(lcShell) << "Cannot ask process" << application.processId
                           << "to terminate:" << std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace kestrane::shell
