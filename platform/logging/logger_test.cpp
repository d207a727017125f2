/*
 * Exercises the path from a logger to the appenders through the real root logger, with a capturing
 * appender in place of an output. The fixture swaps in a fake clock and resets the root around
 * each test, because level and appenders are shared by the whole process. The tests cover
 * filtering, ordering, failing appenders and the handover between threads, then the console
 * colours and the bridge for Qt messages.
 */
#include "logging/console_appender.h"
#include "logging/logger.h"
#include "logging/qt_message_bridge.h"
#include "logging/rotating_file_appender.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

using kestrane::async::FakeClock;
using kestrane::logging::Appender;
using kestrane::logging::ConsoleAppender;
using kestrane::logging::Level;
using kestrane::logging::Logger;
using kestrane::logging::LogRecord;

namespace
{

struct CapturingAppender : Appender {
    std::vector<LogRecord> records;
    std::function<void(const LogRecord &)> onAppend;
    void append(const LogRecord &record) override
    {
        // Stored before the hook runs, so a test whose hook logs again still finds the outer
        // record first.
        records.push_back(record);
        if (onAppend)
            onAppend(record);
    }
    // Joins logger name and message by a colon; the root's empty name leaves the colon in front,
    // as in ":three".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto &r : records)
            texts.push_back(r.loggerName.toStdString() + ":" + r.message.toStdString());
        return texts;
    }
};

// The root logger is process-wide: each test starts with the default level and only its own
// appenders, and leaves it so.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Logger::root().clearAppenders();
        Logger::root().setLevel(Level::Info);
        Logger::root().addAppender(capture);
    }
    void TearDown() override
    {
        Logger::root().clearAppenders();
        Logger::root().setLevel(Level::Info);
    }

    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // clock outlives its use as the default.
    FakeClock clock;
    kestrane::async::ScopedDefaultClock clockScope { clock };
    std::shared_ptr<CapturingAppender> capture = std::make_shared<CapturingAppender>();
};

} // namespace

TEST_F(LoggerTest, EveryLoggerHandsItsRecordsToTheRoot)
{
    Logger::get(QStringLiteral("App")).info(QStringLiteral("one"));
    Logger::get(QStringLiteral("main")).warning(QStringLiteral("two"));
    Logger::root().severe(QStringLiteral("three"));
    EXPECT_EQ(capture->messages(), (std::vector<std::string> { "App:one", "main:two", ":three" }));
    // Compares addresses: asking twice for a name must give the same logger, and the empty name
    // must give the root.
    EXPECT_EQ(&Logger::get(QStringLiteral("App")), &Logger::get(QStringLiteral("App")));
    EXPECT_EQ(&Logger::get(QString()), &Logger::root());
    ASSERT_EQ(capture->records.size(), 3u);
    EXPECT_EQ(capture->records[0].time, clock.now());
    EXPECT_EQ(capture->records[1].level, Level::Warning);
    EXPECT_EQ(capture->records[2].level.value, 1000);
}

TEST_F(LoggerTest, RecordsBelowInfoReachNoAppender)
{
    QTemporaryDir dir;
    QByteArray console;
    Logger::root().addAppender(
        std::make_shared<ConsoleAppender>(nullptr, [&](const QByteArray &b) { console += b; }));
    const QString path = dir.filePath(QStringLiteral("KESTRANE.log"));
    kestrane::logging::RotatingFileAppender::Options options;
    options.clock = &clock;
    Logger::root().addAppender(
        std::make_shared<kestrane::logging::RotatingFileAppender>(path, options));

    Logger &logger = Logger::get(QStringLiteral("Debugging"));
    // Config is the closest case, with 700 against the default of 800.
    for (Level level : { Level::Fine, Level::Finer, Level::Finest, Level::Config })
        logger.log(level, QStringLiteral("detail"));
    EXPECT_FALSE(logger.isLoggable(Level::Fine));
    EXPECT_TRUE(capture->records.empty());
    EXPECT_TRUE(console.isEmpty());
    // The log file must not even be created when no record has reached its appender.
    EXPECT_FALSE(QFile::exists(path));

    // At a root level of 500, fine (500) is kept because equality is enough, while finer (400) is
    // still dropped.
    Logger::root().setLevel(Level::Fine);
    logger.fine(QStringLiteral("now kept"));
    logger.finer(QStringLiteral("still dropped"));
    EXPECT_EQ(capture->messages(), (std::vector<std::string> { "Debugging:now kept" }));
}

TEST_F(LoggerTest, LevelAndAppendersBelongToTheRootOnly)
{
    Logger &other = Logger::get(QStringLiteral("Other"));
    EXPECT_THROW(other.setLevel(Level::Fine), std::logic_error);
    EXPECT_THROW(other.addAppender(capture), std::logic_error);
    // The refused call must also have left the root's level as it was.
    EXPECT_EQ(Logger::root().level(), Level::Info);
}

TEST_F(LoggerTest, RecordsMadeWhileAppendingComeAfterInOrder)
{
    auto second = std::make_shared<CapturingAppender>();
    capture->onAppend = [](const LogRecord &record) {
        // The condition ends the chain: answering each record with another would keep the queue
        // from ever running empty.
        if (record.message == QStringLiteral("outer"))
            Logger::get(QStringLiteral("inner")).info(QStringLiteral("from appender"));
    };
    Logger::root().addAppender(second);
    Logger::root().info(QStringLiteral("outer"));
    // The second appender is the telling one. Were the inner record written at once, from within
    // the first appender, the second would receive it before the outer one.
    const std::vector<std::string> expected { ":outer", "inner:from appender" };
    EXPECT_EQ(capture->messages(), expected);
    EXPECT_EQ(second->messages(), expected);
}

TEST_F(LoggerTest, AFailingAppenderDoesNotStopLoggingOrTheOthers)
{
    struct Throwing : Appender {
        void append(const LogRecord &) override { throw std::runtime_error("appender broke"); }
    };
    // The throwing appender has to come ahead of the capturing one; in the other order the record
    // would be captured before anything failed.
    Logger::root().clearAppenders();
    Logger::root().addAppender(std::make_shared<Throwing>());
    Logger::root().addAppender(capture);
    EXPECT_NO_THROW(Logger::root().info(QStringLiteral("survives")));
    EXPECT_EQ(capture->messages(), (std::vector<std::string> { ":survives" }));
}

TEST_F(LoggerTest, ExceptionBecomesTheRecordsError)
{
    // The trace passed here belongs to the record, separate from any trace that the exception
    // itself carries.
    Logger::root().severe(QStringLiteral("Uncaught: boom"),
        std::make_exception_ptr(std::invalid_argument("boom")), QStringLiteral("#0 x()"));
    ASSERT_EQ(capture->records.size(), 1u);
    const LogRecord &r = capture->records[0];
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->typeName, QStringLiteral("std::invalid_argument"));
    EXPECT_EQ(r.error->text, QStringLiteral("boom"));
    EXPECT_EQ(r.stackTrace, QStringLiteral("#0 x()"));
}

TEST_F(LoggerTest, RecordsFromAnotherThreadArriveOnTheApplicationThread)
{
    QThread *appenderThread = nullptr;
    capture->onAppend = [&](const LogRecord &) { appenderThread = QThread::currentThread(); };
    std::unique_ptr<QThread> worker(
        QThread::create([] { Logger::get(QStringLiteral("Worker")).info(QStringLiteral("hi")); }));
    worker->start();
    // Waiting blocks this thread without running its event loop, so the posted record is certain
    // to be still pending at the next check. Only processEvents delivers it, on this thread.
    worker->wait();
    EXPECT_TRUE(capture->records.empty()); // posted, not yet delivered
    QCoreApplication::processEvents();
    EXPECT_EQ(capture->messages(), (std::vector<std::string> { "Worker:hi" }));
    EXPECT_EQ(appenderThread, QCoreApplication::instance()->thread());
}

// Calls the appender directly, past the root's level, which would otherwise drop the fine and
// config records.
TEST_F(LoggerTest, ConsoleColoursEachLevel)
{
    QByteArray out;
    // The writer assigns instead of appending, so each case sees only its own output.
    ConsoleAppender console(nullptr, [&](const QByteArray &b) { out = b; });
    struct {
        Level level;
        const char *code;
    } const cases[] = { { Level::Fine, "\x1b[90m" }, { Level::Config, "\x1b[36m" },
        { Level::Info, "\x1b[32m" }, { Level::Warning, "\x1b[33m" }, { Level::Severe, "\x1b[31m" },
        { Level::Shout, "\x1b[1;31m" } };
    for (const auto &c : cases) {
        console.append(LogRecord {
            c.level, QStringLiteral("m"), QStringLiteral("n"), clock.now(), std::nullopt, {} });
        EXPECT_TRUE(out.startsWith(c.code)) << c.level.name;
        // The reset code has to stand before the line break, so that the colour ends with its own
        // line.
        EXPECT_TRUE(out.endsWith(" | m | n\x1b[0m\n")) << c.level.name;
        EXPECT_TRUE(out.contains(QByteArray(" | ") + c.level.name + " | ")) << c.level.name;
    }
}

TEST_F(LoggerTest, QtMessagesGoToTheLog)
{
    kestrane::logging::installQtMessageBridge();
    // A message without a category is expected under the logger name "qt", one with a category
    // under the category's name, and Qt's critical as severe.
    qWarning("disk is slow");
    qDebug("chatter"); // fine: dropped at the default level
    QLoggingCategory category("kestrane.test");
    qCCritical(category, "broken");
    // Qt's message handler is process-wide, so it is removed within the test. The warning after it
    // must not reach the log, which is why two records are expected.
    kestrane::logging::removeQtMessageBridge();
    qWarning("not bridged any more");
    EXPECT_EQ(capture->messages(),
        (std::vector<std::string> { "qt:disk is slow", "kestrane.test:broken" }));
    ASSERT_EQ(capture->records.size(), 2u);
    EXPECT_EQ(capture->records[0].level, Level::Warning);
    EXPECT_EQ(capture->records[1].level, Level::Severe);
}
