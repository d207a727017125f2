// The running applications from a proc file system: a folder laid out like /proc, and a real
// child process that is found and asked to terminate.

#include "running_applications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace kestrane::shell;

namespace
{

// A failed assertion leaves just this helper, not the calling test, and needs it to return void.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// An empty exe leaves out the link, as for a process whose executable cannot be read. The link's
// target need not exist, because the code under test reads the target's path and never opens it.
void addProcess(const QDir &root, const QString &pid, const QString &exe, const QByteArray &cmdline)
{
    ASSERT_TRUE(root.mkpath(pid));
    if (!exe.isEmpty()) {
        ASSERT_TRUE(QFile::link(exe, root.filePath(pid + QStringLiteral("/exe"))));
    }
    writeFile(root.filePath(pid + QStringLiteral("/cmdline")), cmdline);
}

} // namespace

TEST(ProcRunningApplications, ReadsNamesFromExecutableAndCommandLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    // The length is passed because a QByteArray made from a plain C string would stop at the first
    // NUL. Here it is 18 + 8 + 5 = 31 bytes, terminators included. Both sources give the same base
    // name, so one name is expected.
    addProcess(root, QStringLiteral("100"), QStringLiteral("/opt/uploader/kestrane-uploader"),
        QByteArray("kestrane-uploader\0--watch\0/tmp\0", 31));
    addProcess(root, QStringLiteral("101"), QString(),
        QByteArray("/usr/bin/io.brennholt.kestrane-uploader\0", 40));
    addProcess(root, QStringLiteral("102"), QString(), QByteArray()); // a kernel thread
    // The two sources differ here, so both names are kept, the executable's first.
    addProcess(root, QStringLiteral("103"), QStringLiteral("/usr/bin/python3.11"),
        QByteArray("python3\0uploader.py\0", 20));
    addProcess(root, QStringLiteral("104"), QStringLiteral("/opt/old/kestrane-uploader (deleted)"),
        QByteArray("x\0", 2));
    addProcess(root, QStringLiteral("self"), QStringLiteral("/usr/bin/shell_tests"), "self");
    // Carries a name that would match the uploader, so its absence from the result shows that the
    // process number excludes it.
    addProcess(root, QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("/usr/bin/kestrane-uploader"), "this process");
    ASSERT_TRUE(root.mkpath(QStringLiteral("sys")));

    QList<RunningApplication> found = ProcRunningApplications(dir.path()).runningApplications();
    // Folder names are listed as text, where "99" follows "100"; sorting by number makes the
    // comparison by index independent of that.
    std::sort(found.begin(), found.end(),
        [](const auto &a, const auto &b) { return a.processId < b.processId; });
    const QList<RunningApplication> expected = {
        { 100, { QStringLiteral("kestrane-uploader") } },
        { 101, { QStringLiteral("io.brennholt.kestrane-uploader") } },
        { 103, { QStringLiteral("python3.11"), QStringLiteral("python3") } },
        { 104, { QStringLiteral("kestrane-uploader"), QStringLiteral("x") } },
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(found.size(), expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].processId, expected[i].processId);
        EXPECT_EQ(found[i].names, expected[i].names) << found[i].processId;
    }
}

TEST(ProcRunningApplications, FindsAndTerminatesARealProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy of sleep under the uploader's name makes the executable link end in that name, while
    // the 300 seconds keep the process alive until it is signalled.
    const QString program = dir.filePath(QStringLiteral("kestrane-uploader"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

    QProcess uploader;
    uploader.start(program, { QStringLiteral("300") });
    ASSERT_TRUE(uploader.waitForStarted());

    ProcRunningApplications applications;
    const QList<RunningApplication> running = applications.runningApplications();
    // Searched by process number, since another process of the same name could be running.
    const auto it = std::find_if(running.begin(), running.end(),
        [&](const RunningApplication &a) { return a.processId == uploader.processId(); });
    ASSERT_NE(it, running.end());
    // Matches through the identifier's last component, as the copy is not named after the full
    // identifier.
    EXPECT_TRUE(hasBundleIdentifier(*it, QStringLiteral("io.brennholt.kestrane-uploader")));
    EXPECT_FALSE(std::any_of(running.begin(), running.end(), [](const RunningApplication &a) {
        return a.processId == QCoreApplication::applicationPid();
    })) << "the program never lists itself";

    EXPECT_TRUE(applications.terminate(*it));
    // The wait of ten seconds is far shorter than the sleep, so finishing in time points to the
    // signal.
    ASSERT_TRUE(uploader.waitForFinished(10000));
    // For a process ended by a signal, QProcess on Unix reports a crash exit with the signal's
    // number as the exit code.
    EXPECT_EQ(uploader.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(uploader.exitCode(), SIGTERM);

    // Process number 0 has to be refused before kill(), which would otherwise signal the test's
    // own process group.
    EXPECT_FALSE(applications.terminate(RunningApplication { 0, {} }));
}
