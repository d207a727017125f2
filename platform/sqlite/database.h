#pragma once
// Read-only SQLite databases, queried off the event loop.
//
// A database is opened read-only (SQLITE_OPEN_READONLY and a "file:" URI with "mode=ro"): the
// layer never creates, changes or locks a file for writing. Queries are single statements whose
// values are bound as parameters ("… WHERE Z_PK = ?"), never pasted into the SQL text.
//
// Connection is the synchronous form; Database runs every step of a Connection on a worker
// thread and hands the result back to the caller's event loop as a QCoro task:
//
//     const Database db = co_await Database::openReadOnly(path);
//     const Rows rows = co_await db.query(QStringLiteral("SELECT ZNAME FROM ZCLIP WHERE Z_PK = ?"),
//                                         {pk});
//     co_await db.close();
//
// A database that another process holds locked answers within the busy time-out with a
// SqliteError whose code is SQLITE_BUSY, never by waiting for ever.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace kestrane::sqlite
{

class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, QString message, QString path = QString());

    // The SQLite result code (extended codes included), for example SQLITE_BUSY (5),
    // SQLITE_NOTADB (26) or SQLITE_CANTOPEN (14).
    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }
    const QString &message() const { return message_; }
    const QString &path() const { return path_; }
    bool isBusy() const;
    // "SqliteError(26, SQLITE_NOTADB): file is not a database [/path/to/file.db]"
    QString toString() const;

private:
    int code_;
    QString message_;
    QString path_;
};

// One result row. Values: null (an invalid QVariant), qint64, double, QString (UTF-8 text) or
// QByteArray (blob).
class Row
{
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    qsizetype size() const { return values_.size(); }
    const QStringList &columns() const;
    const QVariantList &values() const { return values_; }
    QVariant at(qsizetype index) const { return values_.value(index); }
    // The value of the first column of that name; an invalid QVariant when there is none.
    QVariant value(const QString &column) const;
    bool contains(const QString &column) const;
    QVariantMap toMap() const;

private:
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};

using Rows = QList<Row>;

struct OpenOptions {
    // How long a query waits for another connection's lock before it fails with SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout { 5000 };
};

// Synchronous and blocking; one thread at a time.
class Connection
{
public:
    // Throws SqliteError when the file cannot be opened (a missing file is not created).
    static std::unique_ptr<Connection> openReadOnly(
        const QString &path, const OpenOptions &options = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // One statement; params bind to its "?" / "?NNN" placeholders in order. Throws SqliteError
    // when the statement cannot be prepared (also for a file that is not a database) or fails,
    // when it holds more than one statement, or when the number of params does not match.
    Rows query(const QString &sql, const QVariantList &params = {});
    // The same, handing the rows on while the statement still steps: onChunk gets them in row
    // order, in chunks of chunkRows rows (the last one may be shorter; none when there is no
    // row), on the calling thread. What onChunk throws ends the query and comes out of it.
    void queryInChunks(const QString &sql, const QVariantList &params, qsizetype chunkRows,
        const std::function<void(Rows)> &onChunk);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString &path() const { return path_; }

private:
    Connection(sqlite3 *db, QString path);
    [[noreturn]] void fail(int code) const;

    sqlite3 *db_;
    QString path_;
};

// The asynchronous form: every call runs on a worker thread of the layer's own pool and resumes
// the awaiting coroutine on its event loop. Copies share one connection; calls on it run one
// after the other. The connection closes with close() or with the last copy.
class Database
{
public:
    Database() = default;

    static QCoro::Task<Database> openReadOnly(QString path, OpenOptions options = {});
    QCoro::Task<Rows> query(QString sql, QVariantList params = {}) const;
    // Connection::queryInChunks on the worker thread: onChunk runs there, not on the caller's
    // event loop; the task ends after the last chunk.
    QCoro::Task<> queryInChunks(QString sql, QVariantList params, qsizetype chunkRows,
        std::function<void(Rows)> onChunk) const;
    QCoro::Task<> close() const;

    bool isValid() const { return static_cast<bool>(state_); }
    QString path() const;

    struct State;

private:
    explicit Database(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }
    std::shared_ptr<State> state_;
};

} // namespace kestrane::sqlite
