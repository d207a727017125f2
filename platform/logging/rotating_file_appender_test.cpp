/*
 * Runs the appender on real files in a temporary folder, with a FakeClock in place of waiting. A
 * test appends records, moves the clock and reads the files back by name. Idle closing and size
 * checks depend on that clock alone, so the amounts passed to advance() decide which append()
 * rotates.
 */
#include "logging/rotating_file_appender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using kestrane::async::FakeClock;
using kestrane::logging::Level;
using kestrane::logging::LogRecord;
using kestrane::logging::RotatingFileAppender;

namespace
{

class RotatingFileAppenderTest : public ::testing::Test
{
protected:
    std::unique_ptr<RotatingFileAppender> make(
        qint64 rotateAtSize = RotatingFileAppender::kRotateAtSize)
    {
        RotatingFileAppender::Options options;
        options.rotateAtSize = rotateAtSize;
        options.clock = &clock;
        // Collects problems so that a test can count them; without this they would go to stderr.
        options.reportProblem
            = [this](const QString &problem) { problems.push_back(problem.toStdString()); };
        return std::make_unique<RotatingFileAppender>(path, options);
    }

    LogRecord record(const QString &message) const
    {
        return LogRecord { Level::Info, message, QStringLiteral("Test"), clock.now(), std::nullopt,
            {} };
    }

    static QStringList lines(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each record ends in a line break, so "a\nb\n" splits into "a", "b" and an empty item,
        // which is dropped below.
        QStringList result = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    // The messages of a file's records, in order.
    static QStringList messages(const QString &file)
    {
        QStringList result;
        // A line holds time, level, message and logger with " | " between them, so field 2,
        // counted from 0, is the message. A test message must not contain that separator itself.
        for (const QString &line : lines(file))
            result << line.section(QStringLiteral(" | "), 2, 2);
        return result;
    }

    // Returns void because the ASSERT macros need it. A failed one leaves only this helper, not
    // the test that called it.
    static void makeFileOfSize(const QString &file, qint64 size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size)); // sparse: quick even for 8 MiB
    }

    // Declared before path, whose initializer uses it: members are made in this order. The folder
    // is removed with the fixture.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("KESTRANE.log"));
    FakeClock clock;
    // The callback set in make() writes here. Appenders are local to the test bodies, so they are
    // gone before this vector is.
    std::vector<std::string> problems;
};

} // namespace

TEST_F(RotatingFileAppenderTest, OpensAtTheFirstRecordAndAppends)
{
    {
        // Content from before shows that the appender adds to a file and does not truncate it.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier run\n");
    }
    auto appender = make();
    // The constructor looks at the size by path only and opens nothing.
    EXPECT_FALSE(appender->isOpen());
    appender->append(record(QStringLiteral("first")));
    EXPECT_TRUE(appender->isOpen());
    appender->append(record(QStringLiteral("second")));
    const QStringList content = lines(path);
    ASSERT_EQ(content.size(), 3);
    EXPECT_EQ(content[0], QStringLiteral("earlier run"));
    EXPECT_EQ(content[1], QStringLiteral("2024-05-03 14:22:01.123456 | INFO | first | Test"));
    EXPECT_EQ(messages(path).last(), QStringLiteral("second"));
    EXPECT_TRUE(problems.empty());
}

// The log tells what the user did: nobody else on the machine reads it, neither a new file, nor
// one that an earlier version left readable, nor the files it rotates into.
TEST_F(RotatingFileAppenderTest, LogFilesAreOwnerOnly)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    const QString older = dir.filePath(QStringLiteral("older.log"));
    {
        QFile readable(older);
        ASSERT_TRUE(readable.open(QIODevice::WriteOnly));
        ASSERT_TRUE(readable.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    // The first round has no file yet and tests the permissions given at creation; the second
    // starts with a file that others can read and tests the change to owner-only. The list holds
    // copies, so file stays the same when path is assigned.
    for (const QString &file : { path, older }) {
        SCOPED_TRACE(file.toStdString());
        path = file;
        auto appender = make(100);
        appender->append(record(QStringLiteral("private")));
        EXPECT_EQ(QFile(file).permissions() & others, QFileDevice::Permissions());
        EXPECT_TRUE(QFile(file).permissions() & QFileDevice::ReadOwner);
        // Rotated, and a new file made.
        appender->append(record(QString(200, QLatin1Char('x'))));
        // The constructor's check made the next one due at 300 s. At 301 s the following append()
        // checks, and the 200-character record has taken the file over the limit of 100 bytes.
        clock.advance(std::chrono::seconds(301));
        // This record is written before the check, so it ends up in ".1"; the current file then
        // holds only the rotation note.
        appender->append(record(QStringLiteral("after")));
        ASSERT_TRUE(QFile::exists(file + QStringLiteral(".1")));
        EXPECT_EQ(
            QFile(file + QStringLiteral(".1")).permissions() & others, QFileDevice::Permissions());
        EXPECT_EQ(QFile(file).permissions() & others, QFileDevice::Permissions());
    }
}

TEST_F(RotatingFileAppenderTest, ClosesAfter120IdleSecondsAndReopensForTheNextRecord)
{
    auto appender = make();
    appender->append(record(QStringLiteral("a")));
    clock.advance(100s);
    appender->append(record(QStringLiteral("b"))); // restarts the idle timer
    // Now at 219 s, 119 s after "b". Had "b" not restarted the timer, the file would have closed
    // at 120 s.
    clock.advance(119s);
    EXPECT_TRUE(appender->isOpen());
    // Exactly 120 s after "b", so the timer runs out within this step.
    clock.advance(1s);
    EXPECT_FALSE(appender->isOpen());
    appender->append(record(QStringLiteral("c")));
    EXPECT_TRUE(appender->isOpen());
    EXPECT_EQ(messages(path),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
}

TEST_F(RotatingFileAppenderTest, ExactSizeBoundaryAtTheCheckWhenMade)
{
    // One byte below the limit and exactly on it, because checkSize() compares with >=.
    struct {
        qint64 size;
        bool rotates;
    } const cases[] = { { 8'388'607, false }, { 8'388'608, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        // Clears what the previous case left, so that a ".1" found below can only come from this
        // one.
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        makeFileOfSize(path, c.size);
        auto appender = make(); // the default threshold of 8 MiB
        EXPECT_EQ(QFile::exists(path + QStringLiteral(".1")), c.rotates);
        if (c.rotates) {
            EXPECT_EQ(QFileInfo(path + QStringLiteral(".1")).size(), c.size);
            // The appender is still open here; the note can be read already because writes are
            // unbuffered.
            EXPECT_EQ(lines(path).first(),
                QStringLiteral("2024-05-03 14:22:01.123456 | INFO | Rotated log. | _"));
        } else {
            EXPECT_EQ(QFileInfo(path).size(), c.size);
        }
    }
}

TEST_F(RotatingFileAppenderTest, ChecksAfterARecordOnlyWhen300SecondsHavePassed)
{
    auto appender = make(100);
    appender->append(
        record(QString(200, QLatin1Char('x')))); // over the limit, but the check was just made
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));
    clock.advance(299s);
    // The file is well over 100 bytes, but the check is due at 300 s, so this append() does not
    // look at the size.
    appender->append(record(QStringLiteral("at 299 s")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));
    clock.advance(1s);
    appender->append(record(QStringLiteral("at 300 s")));
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".1")));
    // The record that triggered the check is the last one of the older file.
    EXPECT_EQ(messages(path + QStringLiteral(".1")).last(), QStringLiteral("at 300 s"));
    EXPECT_EQ(messages(path), (QStringList { QStringLiteral("Rotated log.") }));

    // The next check is 300 s after this one: the new file may grow meanwhile.
    appender->append(record(QString(200, QLatin1Char('y'))));
    clock.advance(299s);
    // The rotation at 300 s made the next check due at 600 s, and this is 599 s.
    appender->append(record(QStringLiteral("still here")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));
}

TEST_F(RotatingFileAppenderTest, FourRotationsKeepExactlyThreeOlderFiles)
{
    auto appender = make(100);
    // Each round rotates once: the fill passes 100 bytes, and the trigger comes when the check is
    // due. The fill of the next round comes at the same time as the last check, so it sets off
    // none.
    for (int i = 1; i <= 4; ++i) {
        appender->append(
            record(QStringLiteral("fill %1 ").arg(i) + QString(120, QLatin1Char('.'))));
        clock.advance(300s);
        appender->append(record(QStringLiteral("trigger %1").arg(i)));
    }
    // entryList() sorts by name by default, which gives this order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
        (QStringList { QStringLiteral("KESTRANE.log"), QStringLiteral("KESTRANE.log.1"),
            QStringLiteral("KESTRANE.log.2"), QStringLiteral("KESTRANE.log.3") }));
    // ".1" is the most recent; the first file was dropped.
    EXPECT_EQ(messages(path + QStringLiteral(".1")).last(), QStringLiteral("trigger 4"));
    EXPECT_EQ(messages(path + QStringLiteral(".2")).last(), QStringLiteral("trigger 3"));
    // The file of round 1 moved through ".1", ".2" and ".3" and was removed in round 4. The file
    // of round 2 is now ".3", and it begins with the note written by the first rotation.
    EXPECT_EQ(messages(path + QStringLiteral(".3")).last(), QStringLiteral("trigger 2"));
    EXPECT_EQ(messages(path + QStringLiteral(".3")).first(), QStringLiteral("Rotated log."));
    EXPECT_EQ(messages(path), (QStringList { QStringLiteral("Rotated log.") }));
    EXPECT_TRUE(problems.empty());
}

TEST_F(RotatingFileAppenderTest, MissingFileAtTheCheckIsNotRotated)
{
    // Even an empty file would reach a limit of 0, so only the exists() test keeps the constructor
    // from rotating.
    auto appender = make(0); // every existing file is "too large"
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));
    appender->append(record(QStringLiteral("first")));
    clock.advance(120s); // idle: closed
    // Removed while closed, so that the next append() has to open by name and create it again. On
    // Unix an open handle would go on writing to the removed file.
    ASSERT_TRUE(QFile::remove(path));
    // Together with the 120 s above this makes 300 s, when the check is due.
    clock.advance(180s);
    appender->append(record(QStringLiteral("after removal"))); // recreates, then checks: rotates
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".1")));
    // "first" went with the removed file, so the recreated one held a single record when it
    // rotated.
    EXPECT_EQ(
        messages(path + QStringLiteral(".1")), (QStringList { QStringLiteral("after removal") }));
}

TEST_F(RotatingFileAppenderTest, FailedWritesAreReportedAndLoggingGoesOn)
{
    // On Linux each write to this device fails as if the disk were full, which gives a write error
    // without filling a real disk.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "needs /dev/full";
    RotatingFileAppender::Options options;
    options.clock = &clock;
    options.reportProblem
        = [this](const QString &problem) { problems.push_back(problem.toStdString()); };
    RotatingFileAppender appender(QStringLiteral("/dev/full"), options);
    EXPECT_NO_THROW(appender.append(record(QStringLiteral("lost"))));
    ASSERT_EQ(problems.size(), 1u); // one report per record, after the second attempt
    EXPECT_NE(problems[0].find("/dev/full"), std::string::npos) << problems[0];
    EXPECT_FALSE(appender.isOpen());
    appender.append(record(QStringLiteral("tried again")));
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(RotatingFileAppenderTest, FolderMustExist)
{
    RotatingFileAppender::Options options;
    options.clock = &clock;
    // The exception itself carries the problem to the caller, so no reportProblem is set here.
    EXPECT_THROW(
        RotatingFileAppender(dir.filePath(QStringLiteral("missing/KESTRANE.log")), options),
        std::runtime_error);
}
