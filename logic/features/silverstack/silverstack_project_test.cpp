/*
 * Builds small SQLite databases in a temporary folder, runs SilverstackProject::load on them and
 * checks the project that comes back or the text of the failure. makeDatabase() closes its
 * connection before the load starts. A zero busy timeout and a pause that returns at once keep
 * retries from taking real time, and a test can put its own pause there to change the database
 * between two queries. Failures go through one helper that checks the exception's type, the path
 * in its message and a fragment of the cause.
 */
#include "features/silverstack/silverstack_project.h"

#include "async/testing/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::silverstack
{
namespace
{

using namespace std::chrono_literals;
using test_support::runTask;

// A writable connection of the test's own.
class Writer
{
public:
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    explicit Writer(const QString &path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
    }
    ~Writer() { sqlite3_close_v2(db_); }
    void exec(const char *sql)
    {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
    }

private:
    sqlite3 *db_ = nullptr;
};

// The tables of a project database that the loader reads (dates are Core Data time stamps in
// TIMESTAMP columns, which store whole numbers as integers).
const char kSchema[]
    = "CREATE TABLE ZFOLDER (Z_PK INTEGER PRIMARY KEY, ZNAME VARCHAR);"
      "CREATE TABLE ZPRODUCTIONINFO (Z_PK INTEGER PRIMARY KEY, ZPRODUCTION VARCHAR, "
      "  ZCREATIONDATE TIMESTAMP);"
      "CREATE TABLE ZPROJECTINFO (Z_PK INTEGER PRIMARY KEY, ZPUBLICUID VARCHAR, ZFOLDER INTEGER, "
      "  ZPRODUCTIONINFO INTEGER);";

// The rows refer to each other by key 1. 86400.5 is one day and half a second after the start of
// 2001, which gives 2001-01-02T00:00:00.500Z.
const char kRows[] = "INSERT INTO ZFOLDER VALUES (1, 'Feature Day 1');"
                     "INSERT INTO ZPRODUCTIONINFO VALUES (1, 'Studio', 86400.5);"
                     "INSERT INTO ZPROJECTINFO VALUES (1, 'ABC-123', 1, 1);";

// GoogleTest makes a new fixture for each test, so each gets an empty directory of its own.
class SilverstackProjectTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // "<tmp>/<folder>/project.psdb" with the schema and the given statements.
    QString makeDatabase(
        const QString &folder, const char *rows = kRows, const char *schema = kSchema)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(folder));
        const QString path = dir.filePath(folder + QStringLiteral("/project.psdb"));
        // The connection closes when the function returns, so it holds no lock during a later
        // load. A second call for the same folder would fail at CREATE TABLE.
        Writer w(path);
        w.exec(schema);
        w.exec(rows);
        return path;
    }

    static SilverstackProject::LoadOptions noWaiting()
    {
        SilverstackProject::LoadOptions options;
        options.busyTimeout = 0ms;
        // Finishes without suspending, so the waits between two queries for the project row cost
        // no time.
        options.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        return options;
    }

    QTemporaryDir dir;
};

// The load must have ended in a SilverstackProjectException that names the path and contains
// cause. The ASSERTs leave only this helper, so the caller goes on after a failed one.
void expectLoadFailure(const test_support::TaskOutcome<SilverstackProject> &outcome,
    const QString &path, const char *cause)
{
    ASSERT_FALSE(outcome.value);
    const auto error = outcome.errorAs<SilverstackProjectException>();
    ASSERT_TRUE(error) << "not a SilverstackProjectException";
    const QString prefix = QStringLiteral("Failed to load Silverstack project db from ") + path
        + QStringLiteral(":\n");
    EXPECT_TRUE(error->message().startsWith(prefix)) << error->message().toStdString();
    EXPECT_TRUE(error->message().contains(QString::fromLatin1(cause)))
        << error->message().toStdString();
    EXPECT_EQ(
        error->toString(), QStringLiteral("SilverstackProjectException: ") + error->message());
}

TEST_F(SilverstackProjectTest, LoadsTheProjectsIdentity)
{
    // By the rule for folder names tested below, this folder alone would give ABC; the id ABC-123
    // therefore comes from ZPUBLICUID.
    const QString path = makeDatabase(QStringLiteral("Project-ABC-123"));
    const auto outcome = runTask(SilverstackProject::load(path, noWaiting()));
    ASSERT_TRUE(outcome.value);
    const SilverstackProject &p = *outcome.value;
    EXPECT_EQ(p.id, u"ABC-123");
    EXPECT_EQ(p.name, u"Feature Day 1");
    EXPECT_EQ(p.production, u"Studio");
    EXPECT_EQ(p.dbPath(), path);
    EXPECT_EQ(p.createdOn.toIso8601String(), u"2001-01-02T00:00:00.500Z");
    EXPECT_TRUE(p.createdOn.isUtc());
    EXPECT_FALSE(p.opened);
    EXPECT_EQ(p.toString(),
        QStringLiteral("SilverstackProject{name: Feature Day 1, id: ABC-123, "
                       "dbPath: %1, opened: false, production: Studio}")
            .arg(path));
    // The database file is left as it was: no journal or lock files are made beside it.
    EXPECT_EQ(
        QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { u"project.psdb"_qs });
}

TEST_F(SilverstackProjectTest, ColumnsThatAreNullOrOfAnotherKind)
{
    // With ZPUBLICUID null the id is the part of the folder name between the first hyphen and the
    // next one or the end: Project-A-B gives A, and Project- gives an empty id that still counts
    // as success. A null date, a text date or a blob id is an error that names the column. Dates
    // count seconds from 2001-01-01, so -1.0 falls in the last second of 2000.
    struct Case {
        const char *name;
        const char *folder;
        const char *rows;
        const char *id; // expected id, or nullptr when the load fails
        const char *createdOn; // expected date
        const char *cause; // part of the failure text
    } const cases[] = {
        { "no public id", "Project-12345",
            "INSERT INTO ZFOLDER VALUES (1, NULL); INSERT INTO ZPRODUCTIONINFO VALUES (1, NULL, "
            "0.0);"
            "INSERT INTO ZPROJECTINFO VALUES (1, NULL, 1, 1);",
            "12345", "2001-01-01T00:00:00.000Z", nullptr },
        { "several hyphens", "Project-A-B",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', 10);"
            "INSERT INTO ZPROJECTINFO VALUES (1, NULL, 1, 1);",
            "A", "2001-01-01T00:00:10.000Z", nullptr },
        { "nothing after the hyphen", "Project-",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', "
            "-1.0);"
            "INSERT INTO ZPROJECTINFO VALUES (1, NULL, 1, 1);",
            "", "2000-12-31T23:59:59.000Z", nullptr },
        { "no hyphen in the folder", "Projects",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', 1.0);"
            "INSERT INTO ZPROJECTINFO VALUES (1, NULL, 1, 1);",
            nullptr, nullptr, "no project id" },
        { "creation date null", "Project-1",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', "
            "NULL);"
            "INSERT INTO ZPROJECTINFO VALUES (1, 'X', 1, 1);",
            nullptr, nullptr, "ZCREATIONDATE" },
        { "creation date a text", "Project-1",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', "
            "'today');"
            "INSERT INTO ZPROJECTINFO VALUES (1, 'X', 1, 1);",
            nullptr, nullptr, "ZCREATIONDATE" },
        { "public id a blob", "Project-1",
            "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', 1.0);"
            "INSERT INTO ZPROJECTINFO VALUES (1, x'07', 1, 1);",
            nullptr, nullptr, "ZPUBLICUID" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeDatabase(QString::fromLatin1(c.folder), c.rows);
        const auto outcome = runTask(SilverstackProject::load(path, noWaiting()));
        // The empty string is a non-null pointer, so the case with an empty id takes this branch;
        // nullptr alone means that a failure is expected.
        if (c.id) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->id, QString::fromLatin1(c.id));
            EXPECT_EQ(outcome.value->createdOn.toIso8601String(), QString::fromLatin1(c.createdOn));
            // Matches the first case alone, whose ZFOLDER row ends right after the null name. Null
            // name and production come back as empty strings.
            if (QByteArray(c.rows).contains("VALUES (1, NULL)")) {
                EXPECT_EQ(outcome.value->name, QString());
                EXPECT_EQ(outcome.value->production, QString());
            }
        } else {
            expectLoadFailure(outcome, path, c.cause);
        }
        // Several cases use Project-1, and makeDatabase() needs a file without tables each time.
        QDir(dir.filePath(QString::fromLatin1(c.folder))).removeRecursively();
    }
}

TEST_F(SilverstackProjectTest, OpenedWhileALockDirectoryExists)
{
    const QString path = makeDatabase(QStringLiteral("Project-1"));
    ASSERT_TRUE(QFile(path + QStringLiteral(".pslock")).open(QIODevice::WriteOnly)); // a plain file
    auto outcome = runTask(SilverstackProject::load(path, noWaiting()));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(outcome.value->opened);

    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".pslock")));
    ASSERT_TRUE(QDir().mkdir(path + QStringLiteral(".pslock")));
    // The flag is read during a load, so the database is loaded again to see the new directory.
    outcome = runTask(SilverstackProject::load(path, noWaiting()));
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(outcome.value->opened);
}

TEST_F(SilverstackProjectTest, EqualityLeavesTheCreationDateOut)
{
    const QString path = makeDatabase(QStringLiteral("Project-1"));
    const auto first = runTask(SilverstackProject::load(path, noWaiting()));
    const auto second = runTask(SilverstackProject::load(path, noWaiting()));
    ASSERT_TRUE(first.value && second.value);
    SilverstackProject a = *first.value;
    SilverstackProject b = *second.value;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // The date is changed first and stays changed; as it does not count, the later inequality
    // comes from opened alone.
    b.createdOn = utils::DateTime::utc(2020, 1, 1);
    EXPECT_EQ(a, b);
    b.opened = true;
    EXPECT_NE(a, b);

    SilverstackProject elsewhere(path + QStringLiteral(".copy"));
    elsewhere.id = a.id;
    elsewhere.name = a.name;
    elsewhere.production = a.production;
    EXPECT_NE(a, elsewhere);
    // A bare base record is no Silverstack project.
    SilverstackProjectBase base;
    EXPECT_FALSE(base == base);
}

TEST_F(SilverstackProjectTest, WaitsForAProjectRowWrittenLater)
{
    // SELECT 1 adds nothing, so the tables exist but the first queries find no project row.
    const QString path = makeDatabase(QStringLiteral("Project-9"), "SELECT 1;");
    int pauses = 0;
    SilverstackProject::LoadOptions options = noWaiting();
    options.pause = [&](std::chrono::milliseconds) -> QCoro::Task<> {
        ++pauses;
        // The rows are written during the third pause. With no busy timeout on this connection,
        // the write succeeds only if the load holds no read lock while it waits.
        if (pauses == 3) {
            Writer w(path);
            w.exec(kRows);
        }
        co_return;
    };
    const auto outcome = runTask(SilverstackProject::load(path, options));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(outcome.value->id, u"ABC-123");
}

TEST_F(SilverstackProjectTest, ARowThatNeverComesEndsTheLoad)
{
    // Inner joins: a project information row without its production row yields no row at all.
    const QString path = makeDatabase(QStringLiteral("Project-9"),
        "INSERT INTO ZFOLDER VALUES (1, 'n');"
        "INSERT INTO ZPROJECTINFO VALUES (1, 'X', 1, 2);");
    int pauses = 0;
    SilverstackProject::LoadOptions options = noWaiting();
    // 1000 ms in steps of 50 ms allow 20 pauses. The pause returns at once, so the limit has to be
    // counted in intervals and not in elapsed time for this number to come out.
    options.retryInterval = 50ms;
    options.rowWaitLimit = 1000ms;
    options.pause = [&](std::chrono::milliseconds interval) -> QCoro::Task<> {
        ++pauses;
        co_return;
    };
    const auto outcome = runTask(SilverstackProject::load(path, options));
    expectLoadFailure(outcome, path, "did not appear within 1000 ms");
    EXPECT_EQ(pauses, 20); // 21 runs of the query, 50 ms apart

    // The default pause is a timer on the event loop.
    SilverstackProject::LoadOptions timed;
    // With an interval of zero, adding intervals up would not reach 3 ms, yet the load must still
    // end.
    timed.retryInterval = 0ms;
    timed.rowWaitLimit = 3ms;
    expectLoadFailure(runTask(SilverstackProject::load(path, timed)), path, "did not appear");
}

TEST_F(SilverstackProjectTest, ALockedDatabaseFailsInsteadOfWaiting)
{
    const QString path = makeDatabase(QStringLiteral("Project-1"));
    Writer holder(path);
    // The exclusive transaction blocks readers until the ROLLBACK. The load has to report the
    // lock, not retry it like a missing row.
    holder.exec("BEGIN EXCLUSIVE; UPDATE ZFOLDER SET ZNAME = 'x';");
    const auto outcome = runTask(SilverstackProject::load(path, noWaiting()));
    expectLoadFailure(outcome, path, "database is locked");
    holder.exec("ROLLBACK;");
    EXPECT_TRUE(runTask(SilverstackProject::load(path, noWaiting())).value);
}

TEST_F(SilverstackProjectTest, FilesThatAreNoProjectDatabase)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Project-1")));
    const QString corrupt = dir.filePath(QStringLiteral("Project-1/corrupt.psdb"));
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite checks the header at the first read and not when it opens the file, so this error
    // comes from the first statement that reads it.
    file.write(QByteArray(8192, '\x5a'));
    file.close();
    expectLoadFailure(
        runTask(SilverstackProject::load(corrupt, noWaiting())), corrupt, "file is not a database");

    const QString missing = dir.filePath(QStringLiteral("Project-1/missing.psdb"));
    expectLoadFailure(
        runTask(SilverstackProject::load(missing, noWaiting())), missing, "unable to open");
    // The load must not create the file, as opening with SQLITE_OPEN_CREATE would do.
    EXPECT_FALSE(QFile::exists(missing));

    // ZFOLDER exists here but the project table does not: a missing table is an error at once, not
    // a row to wait for.
    const QString noTable = makeDatabase(QStringLiteral("Project-2"), "SELECT 1;",
        "CREATE TABLE ZFOLDER (Z_PK INTEGER PRIMARY KEY);");
    expectLoadFailure(runTask(SilverstackProject::load(noTable, noWaiting())), noTable,
        "no such table: ZPROJECTINFO");

    // ZNAME exists in two of the joined tables. The query names the column without its table, so
    // SQLite refuses to prepare it, and the load passes that message on.
    const QString ambiguous = makeDatabase(QStringLiteral("Project-3"),
        "INSERT INTO ZFOLDER VALUES (1, 'n'); INSERT INTO ZPRODUCTIONINFO VALUES (1, 'p', 1.0, "
        "'m');"
        "INSERT INTO ZPROJECTINFO VALUES (1, 'X', 1, 1);",
        "CREATE TABLE ZFOLDER (Z_PK INTEGER PRIMARY KEY, ZNAME VARCHAR);"
        "CREATE TABLE ZPRODUCTIONINFO (Z_PK INTEGER PRIMARY KEY, ZPRODUCTION VARCHAR, "
        "  ZCREATIONDATE TIMESTAMP, ZNAME VARCHAR);"
        "CREATE TABLE ZPROJECTINFO (Z_PK INTEGER PRIMARY KEY, ZPUBLICUID VARCHAR, ZFOLDER INTEGER, "
        "  ZPRODUCTIONINFO INTEGER);");
    expectLoadFailure(runTask(SilverstackProject::load(ambiguous, noWaiting())), ambiguous,
        "ambiguous column name: ZNAME");
}

} // namespace
} // namespace kestrane::silverstack
