// A kestrane-cloud of a test's own ends with the test program, however that ends: a program that
// aborts, crashes or is killed leaves no server running.
#include "async/testing/run_to_end.h"
#include "firebase/core/testing/local_stack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <fcntl.h>

using kestrane::test_support::LocalStack;
using kestrane::test_support::processEventsUntil;

namespace
{

// Whether the process runs (a zombie has ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

// Every descriptor above the standard three closes when a program is started, so that a server
// left running holds none of GoogleTest's pipes (its reader would wait for the server's end).
void closeOnStart()
{
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const int fd = name.toInt();
        if (fd > 2)
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
}

} // namespace

TEST(PrivateCloudDeathTest, EndsWhenTheProgramThatStartedItAborts)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program that aborts is this test program, started again for the one statement: it
    // tells the server's process id through a file that the environment names.
    constexpr const char *kPidFile = "KESTRANE_TEST_PRIVATE_CLOUD_PID_FILE";
    std::optional<QTemporaryDir> folder;
    if (!qEnvironmentVariableIsSet(kPidFile)) {
        folder.emplace();
        qputenv(kPidFile, QFile::encodeName(folder->filePath(QStringLiteral("pid"))));
    }
    const QString pidFile = qEnvironmentVariable(kPidFile);
    EXPECT_DEATH(
        {
            closeOnStart();
            const std::unique_ptr<LocalStack> cloud = LocalStack::startPrivateCloud();
            QFile file(pidFile);
            if (cloud && file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(cloud->processId()) + '\n'
                    + QFile::encodeName(cloud->dataFolderPath()));
            file.close();
            std::abort();
        },
        "");
    qunsetenv(kPidFile);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no private kestrane-cloud started";
    const QList<QByteArray> told = file.readAll().split('\n');
    const qint64 pid = told.value(0).toLongLong();
    ASSERT_GT(pid, 0);
    const bool ended
        = processEventsUntil([pid] { return !running(pid); }, std::chrono::seconds(30));
    if (!ended)
        ::kill(pid_t(pid), SIGKILL);
    // The aborted program could not remove the server's data folder.
    const QString data = QFile::decodeName(told.value(1));
    if (!data.isEmpty() && data.startsWith(QDir::tempPath() + QLatin1Char('/')))
        QDir(data).removeRecursively();
    EXPECT_TRUE(ended) << "kestrane-cloud " << pid << " outlived the program that started it";
}
