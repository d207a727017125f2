/*
 * Runs the SQLite layer against real files in a temporary folder. Writer makes and changes them
 * through the C API, because the layer itself only reads; the fixture prepares a table of two rows
 * before each test. The first tests use Connection directly and check values, errors, chunks,
 * paths and locks. The later ones go through Database: they run its coroutines with runTask and
 * look at the value or exception that comes back, and some also at the thread a step ran on.
 */
#include "sqlite/database.h"

#include "async/testing/run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace kestrane::sqlite
{
namespace
{

// A writable connection of the test's own, made with the C API.
class Writer
{
public:
    // Opens or creates the file and sets its journal mode. With DELETE, the default here, an
    // exclusive transaction shuts readers out; with WAL they can read beside the writer.
    explicit Writer(const QString &path, const char *journal = "DELETE")
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
        exec(QByteArray("PRAGMA journal_mode=") + journal);
    }
    ~Writer() { sqlite3_close_v2(db_); }
    void exec(const QByteArray &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.constData();
        sqlite3_free(error);
    }

private:
    sqlite3 *db_ = nullptr;
};

using test_support::runTask;
using test_support::TaskOutcome;

// Makes a task's failure easy to compare: no error gives nullopt, and a foreign exception gives
// code -1, whose primaryCode is -1 & 0xff = 255, so it matches none of the SQLite codes expected
// here.
std::optional<SqliteError> errorOf(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    return test_support::exceptionAs<SqliteError>(error).value_or(
        SqliteError(-1, QStringLiteral("not a SqliteError")));
}

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("sample.db"));
        // w closes at the end of SetUp, so a test starts with no other connection to the file.
        Writer w(path);
        w.exec("CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT, ratio REAL, data BLOB, note "
               "TEXT);"
               "INSERT INTO item VALUES (1, 'first', 1.5, x'00ff', NULL);"
               "INSERT INTO item VALUES (2, 'second', 2.0, NULL, 'n');");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SqliteTest, RowsCarryTypedValuesUnderTheirColumnNames)
{
    auto c = Connection::openReadOnly(path);
    const Rows rows = c->query(QStringLiteral("SELECT id, name, ratio, data, note AS remark "
                                              "FROM item ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].columns(),
        (QStringList { u"id"_qs, u"name"_qs, u"ratio"_qs, u"data"_qs, u"remark"_qs }));
    EXPECT_EQ(rows[0].value(u"id"_qs).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(rows[0].value(u"id"_qs).toLongLong(), 1);
    EXPECT_EQ(rows[0].value(u"name"_qs), QVariant(u"first"_qs));
    EXPECT_EQ(rows[0].value(u"ratio"_qs).metaType().id(), QMetaType::Double);
    EXPECT_EQ(rows[1].value(u"ratio"_qs).metaType().id(), QMetaType::Double); // REAL stays REAL
    // The length is spelled out because the literal starts with a zero byte, which would otherwise
    // end it.
    EXPECT_EQ(rows[0].value(u"data"_qs).toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_FALSE(rows[0].value(u"remark"_qs).isValid()); // SQL NULL
    EXPECT_FALSE(rows[0].contains(u"note"_qs));
    EXPECT_EQ(rows[1].toMap().value(u"remark"_qs), QVariant(u"n"_qs));
}

TEST_F(SqliteTest, ParametersAreBoundNeverPastedIntoTheSql)
{
    auto c = Connection::openReadOnly(path);
    EXPECT_EQ(c->query(u"SELECT name FROM item WHERE id = ?"_qs, { 2 }).value(0).at(0),
        QVariant(u"second"_qs));
    // A value that would change the statement if it were pasted in is just a value.
    EXPECT_TRUE(
        c->query(u"SELECT name FROM item WHERE name = ?"_qs, { u"x' OR '1'='1"_qs }).isEmpty());
    // An invalid QVariant binds as NULL. IS matches NULL where = would not, so the one row whose
    // note is NULL, id 1, is counted.
    EXPECT_EQ(c->query(u"SELECT count(*) FROM item WHERE note IS ?"_qs, { QVariant() })
                  .value(0)
                  .at(0)
                  .toLongLong(),
        1);

    // The first three cases are refused by the layer's own checks before any step; the unknown
    // table fails in prepare, and the DELETE prepares well but fails when it is stepped on the
    // read-only connection.
    struct Case {
        const char *name;
        QString sql;
        QVariantList params;
        int code;
    } const cases[] = {
        { "too few parameters", u"SELECT * FROM item WHERE id = ?"_qs, {}, SQLITE_RANGE },
        { "too many parameters", u"SELECT * FROM item"_qs, { 1 }, SQLITE_RANGE },
        { "two statements", u"SELECT 1; SELECT 2"_qs, {}, SQLITE_MISUSE },
        { "unknown table", u"SELECT * FROM nothing"_qs, {}, SQLITE_ERROR },
        { "a write", u"DELETE FROM item"_qs, {}, SQLITE_READONLY },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        try {
            c->query(k.sql, k.params);
            ADD_FAILURE() << "the query ran";
        } catch (const SqliteError &e) {
            EXPECT_EQ(e.primaryCode(), k.code) << e.toString().toStdString();
            EXPECT_EQ(e.path(), path);
        }
    }
    // The table is untouched.
    EXPECT_EQ(c->query(u"SELECT count(*) FROM item"_qs).value(0).at(0).toLongLong(), 2);
}

TEST_F(SqliteTest, ChunksHandTheRowsOnInOrder)
{
    // The fixture's two rows become five, with ids 1 to 5. The writer stays open, but its insert
    // is committed, so it holds no lock that would stop the reader.
    Writer w(path);
    w.exec("INSERT INTO item(id, name) VALUES (3, 'third'), (4, 'fourth'), (5, 'fifth');");
    auto c = Connection::openReadOnly(path);
    // sizes lists the rows of each chunk: five rows by twos give 2, 2, 1; from id 2 on, four rows
    // fit into one chunk of 100; from id 9 on there are none, so the callback must not run.
    struct Case {
        const char *name;
        qsizetype chunkRows;
        qint64 fromId;
        QList<qsizetype> sizes;
    } const cases[] = {
        { "the last chunk shorter", 2, 1, { 2, 2, 1 } },
        { "whole chunks only", 5, 1, { 5 } },
        { "one chunk of fewer rows", 100, 2, { 4 } },
        { "no row, no chunk", 2, 9, {} },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QList<qsizetype> sizes;
        QVariantList ids;
        c->queryInChunks(u"SELECT id FROM item WHERE id >= ? ORDER BY id"_qs, { k.fromId },
            k.chunkRows, [&](Rows chunk) {
                sizes.append(chunk.size());
                for (const Row &row : chunk)
                    ids.append(row.at(0));
            });
        EXPECT_EQ(sizes, k.sizes);
        QVariantList expected;
        for (qint64 id = k.fromId; id <= 5; ++id)
            expected.append(id);
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(SqliteTest, AFailingChunkEndsTheQuery)
{
    auto c = Connection::openReadOnly(path);
    int chunks = 0;
    // With one row to a chunk the callback throws on the first row; had the stepping gone on,
    // chunks would be 2.
    EXPECT_THROW(c->queryInChunks(u"SELECT id FROM item ORDER BY id"_qs, {}, 1,
                     [&](Rows) {
                         ++chunks;
                         throw std::runtime_error("full");
                     }),
        std::runtime_error);
    EXPECT_EQ(chunks, 1);
    // The connection is still good.
    EXPECT_EQ(c->query(u"SELECT count(*) FROM item"_qs).value(0).at(0).toLongLong(), 2);
}

TEST_F(SqliteTest, AMissingFileIsNeverCreated)
{
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    try {
        // The open flags hold no create flag and the URI says mode=ro, so SQLite reports an error
        // instead of making an empty file.
        Connection::openReadOnly(missing);
        FAIL();
    } catch (const SqliteError &e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CANTOPEN);
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(SqliteTest, AFileThatIsNotADatabaseFailsOnItsFirstQuery)
{
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.db"));
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file must not be empty: SQLite takes a file of zero bytes for an empty database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Opening succeeds, because SQLite reads the file only when its content is first needed.
    auto c = Connection::openReadOnly(corrupt);
    try {
        c->query(u"SELECT * FROM sqlite_master"_qs);
        FAIL();
    } catch (const SqliteError &e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB);
        EXPECT_TRUE(e.toString().contains(corrupt));
    }
}

TEST_F(SqliteTest, PathsWithUriCharactersOpenTheRightFile)
{
    // Unescaped in a URI, # would start a fragment, ? the query part, and %20 would turn into a
    // space. Escaped, the name becomes a%20b%23c%3Fd%2520e.db and leads back to this very file.
    const QString odd = dir.filePath(QStringLiteral("a b#c?d%20e.db"));
    Writer(odd).exec("CREATE TABLE t(x); INSERT INTO t VALUES (42);");
    auto c = Connection::openReadOnly(odd);
    EXPECT_EQ(c->query(u"SELECT x FROM t"_qs).value(0).at(0).toLongLong(), 42);
}

TEST_F(SqliteTest, ReadsAWalDatabaseWhileAWriterHoldsItOpen)
{
    const QString wal = dir.filePath(QStringLiteral("wal.db"));
    // Stays open during the test, so the -wal and -shm files exist and the read-only connection
    // does not have to make them.
    Writer w(wal, "WAL");
    w.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    auto c = Connection::openReadOnly(wal);
    EXPECT_EQ(c->query(u"SELECT count(*) FROM t"_qs).value(0).at(0).toLongLong(), 1);
    w.exec("INSERT INTO t VALUES (2);");
    // The first query's statement is finalized, which ended its snapshot of the data, so a new
    // query sees the second row.
    EXPECT_EQ(c->query(u"SELECT count(*) FROM t"_qs).value(0).at(0).toLongLong(), 2);
}

TEST_F(SqliteTest, ALockedDatabaseAnswersBusyWithinTheTimeout)
{
    Writer holder(path);
    holder.exec("BEGIN EXCLUSIVE; INSERT INTO item VALUES (3, 'third', 0, NULL, NULL);");
    // A zero time-out switches the waiting off, so the lock shows up as an error at once. Opening
    // itself does not run into the lock.
    auto c = Connection::openReadOnly(path, OpenOptions { std::chrono::milliseconds(0) });
    try {
        c->query(u"SELECT * FROM item"_qs);
        FAIL();
    } catch (const SqliteError &e) {
        EXPECT_TRUE(e.isBusy()) << e.toString().toStdString();
    }
    // Takes back the third row as well as the lock, so the count is 2 again.
    holder.exec("ROLLBACK;");
    EXPECT_EQ(c->query(u"SELECT count(*) FROM item"_qs).value(0).at(0).toLongLong(), 2);
}

TEST_F(SqliteTest, AsyncQueriesRunOffTheLoopAndResumeOnIt)
{
    QThread *const loopThread = QThread::currentThread();
    const QString sql = QStringLiteral("SELECT name FROM item WHERE id >= ? ORDER BY id");
    QList<QThread *> resumedOn;
    // A coroutine lambda keeps its captures in the closure object and not in the coroutine's
    // frame, so body is a named local that outlives the run.
    const auto body = [&]() -> QCoro::Task<Rows> {
        const Database db = co_await Database::openReadOnly(path);
        resumedOn.append(QThread::currentThread());
        const QVariantList params { 1 };
        const Rows rows = co_await db.query(sql, params);
        resumedOn.append(QThread::currentThread());
        co_await db.close();
        co_return rows;
    };
    const TaskOutcome<Rows> outcome = runTask(body());
    EXPECT_EQ(resumedOn, (QList<QThread *> { loopThread, loopThread }));
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.value->size(), 2);
    EXPECT_EQ(outcome.value->at(1).at(0), QVariant(u"second"_qs));
}

TEST_F(SqliteTest, AsyncChunksArriveOnTheWorkerBeforeTheTaskEnds)
{
    QThread *const loopThread = QThread::currentThread();
    QList<QThread *> chunkThreads;
    QVariantList names;
    const auto body = [&]() -> QCoro::Task<bool> {
        const Database db = co_await Database::openReadOnly(path);
        // The callback writes to the test's locals without a lock: the chunks come one after
        // another on the worker, and the lists are read only after the query has been awaited.
        auto querying = db.queryInChunks(u"SELECT name FROM item ORDER BY id"_qs, {}, 1,
            [&](Rows chunk) {
                chunkThreads.append(QThread::currentThread());
                names.append(chunk.at(0).at(0));
            });
        co_await querying;
        co_await db.close();
        co_return QThread::currentThread() == loopThread;
    };
    const TaskOutcome<bool> outcome = runTask(body());
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(*outcome.value);
    EXPECT_EQ(names, (QVariantList { u"first"_qs, u"second"_qs }));
    ASSERT_EQ(chunkThreads.size(), 2);
    EXPECT_NE(chunkThreads.at(0), loopThread);
}

TEST_F(SqliteTest, TheLoopKeepsRunningWhileAQueryWaitsForALock)
{
    Writer holder(path);
    holder.exec("BEGIN EXCLUSIVE; INSERT INTO item VALUES (3, 'third', 0, NULL, NULL);");
    bool timerFired = false;
    // Fires only when an event loop runs on this thread, which a 200 ms wait for the lock on the
    // loop itself would hold up.
    QTimer::singleShot(0, [&] { timerFired = true; });
    const QString sql = QStringLiteral("SELECT * FROM item");
    const auto body = [&]() -> QCoro::Task<Rows> {
        const Database db
            = co_await Database::openReadOnly(path, OpenOptions { std::chrono::milliseconds(200) });
        co_return co_await db.query(sql);
    };
    const TaskOutcome<Rows> outcome = runTask(body());
    EXPECT_TRUE(timerFired);
    const auto error = errorOf(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isBusy()) << error->toString().toStdString();
    holder.exec("ROLLBACK;");
}

TEST_F(SqliteTest, AsyncErrorsReachTheAwaitingCoroutine)
{
    const auto missing = runTask(Database::openReadOnly(dir.filePath(QStringLiteral("none.db"))));
    ASSERT_TRUE(errorOf(missing.error));
    EXPECT_EQ(errorOf(missing.error)->primaryCode(), SQLITE_CANTOPEN);

    const QString sql = QStringLiteral("SELECT 1");
    const auto closedQuery = [&]() -> QCoro::Task<Rows> {
        const Database db = co_await Database::openReadOnly(path);
        co_await db.close();
        // The State outlives close(), but its connection is null, so the query throws
        // SQLITE_MISUSE and does not touch a closed handle.
        co_return co_await db.query(sql);
    };
    const auto closed = runTask(closedQuery());
    ASSERT_TRUE(errorOf(closed.error));
    EXPECT_EQ(errorOf(closed.error)->primaryCode(), SQLITE_MISUSE);
}

} // namespace
} // namespace kestrane::sqlite
