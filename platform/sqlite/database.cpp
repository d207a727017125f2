/*
 * Opens SQLite files for reading and turns query results into Qt values, on the calling thread or
 * through coroutines. A Connection prepares one statement, binds its parameters, steps it and
 * passes the rows on in chunks; query takes the same path with one unlimited chunk. Copies of a
 * Database share one State, and their calls go through offLoop to a worker thread, where the
 * State's mutex is held while the connection is used. An exception on the worker is carried back
 * and thrown again in the awaiting coroutine.
 */
#include "sqlite/database.h"

#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <exception>
#include <limits>
#include <utility>

namespace kestrane::sqlite
{
namespace
{

// At most four calls run at once over all databases. One that waits for a connection's mutex or a
// file lock occupies its thread meanwhile.
QThreadPool *workers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process; threads expire when idle
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}

// Gives SQLite's English text for a code, such as "file is not a database" for 26, and not the
// name of the constant.
QString codeName(int code)
{
    const char *name = sqlite3_errstr(code);
    return QString::fromUtf8(name ? name : "unknown error");
}

// index counts from 1. The type held by the variant picks the SQLite type, so the string "2" is
// bound as text and not as a number. path only goes into the error.
void bind(sqlite3_stmt *statement, int index, const QVariant &value, const QString &path)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; text dies at the end
            // of this case, before the statement is stepped. The length counts UTF-8 bytes, not
            // QString characters.
            rc = sqlite3_bind_text64(statement, index, text.constData(),
                static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray blob = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, index, blob.constData(),
                static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            throw SqliteError(SQLITE_MISMATCH,
                QStringLiteral("parameter %1 has the unsupported type %2")
                    .arg(index)
                    .arg(QLatin1String(value.metaType().name())),
                path);
        }
    }
    if (rc != SQLITE_OK)
        throw SqliteError(
            rc, QStringLiteral("cannot bind parameter %1: %2").arg(index).arg(codeName(rc)), path);
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QVariant::fromValue<double>(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // Fetched before the byte count, because fetching may convert the text and change the
        // count. With the count given, embedded NUL characters survive.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QByteArray(blob, sqlite3_column_bytes(statement, column));
    }
    default:
        return QVariant();
    }
}

// Finalizes the statement on every way out, exceptions included. A null statement is fine, since
// sqlite3_finalize ignores it.
struct StatementGuard {
    sqlite3_stmt *statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

} // namespace

// The base class is built first, so it reads message and path before the members move them away.
// The three texts go in with a single arg call, so a "%1" inside a message or path stays as it is.
SqliteError::SqliteError(int code, QString message, QString path)
    : std::runtime_error(QStringLiteral("SqliteError(%1, %2): %3 [%4]")
                             .arg(code)
                             .arg(codeName(code), message, path)
                             .toUtf8()
                             .toStdString())
    , code_(code)
    , message_(std::move(message))
    , path_(std::move(path))
{
}

// Compares the primary code, the low eight bits: the extended code 517 (SQLITE_BUSY_SNAPSHOT)
// gives 517 & 0xff = 5, which is SQLITE_BUSY.
bool SqliteError::isBusy() const
{
    return primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED;
}

QString SqliteError::toString() const
{
    return QString::fromUtf8(what());
}

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : columns_(std::move(columns))
    , values_(std::move(values))
{
}

const QStringList &Row::columns() const
{
    static const QStringList none;
    return columns_ ? *columns_ : none;
}

QVariant Row::value(const QString &column) const
{
    const qsizetype i = columns().indexOf(column);
    return i < 0 ? QVariant() : values_.value(i);
}

bool Row::contains(const QString &column) const
{
    return columns().contains(column);
}

QVariantMap Row::toMap() const
{
    QVariantMap map;
    const QStringList &names = columns();
    // For columns a, b, a with values 1, 2, 3 the loop inserts a=3, b=2 and then overwrites a with
    // 1, the same answer as value("a").
    for (qsizetype i = names.size() - 1; i >= 0; --i) // the first column of a name wins
        map.insert(names.at(i), values_.value(i));
    return map;
}

Connection::Connection(sqlite3 *db, QString path)
    : db_(db)
    , path_(std::move(path))
{
}

Connection::~Connection()
{
    close();
}

std::unique_ptr<Connection> Connection::openReadOnly(
    const QString &path, const OpenOptions &options)
{
    // A "file:" URI with every special character escaped, so that "?", "#" or "%" in the path
    // stay part of the file name.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray uri = QUrl::fromLocalFile(absolute).toEncoded() + "?mode=ro";
    sqlite3 *db = nullptr;
    // No locking of SQLite's own on every call: a connection is used by one thread at a time
    // (Database's calls on it run one after the other).
    const int rc = sqlite3_open_v2(uri.constData(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the details, so message and
        // code are copied out before it is closed.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : codeName(rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqliteError(code, message, absolute);
    }
    sqlite3_extended_result_codes(db, 1);
    // Zero or less turns the waiting off, so a locked file fails at once.
    sqlite3_busy_timeout(db, static_cast<int>(options.busyTimeout.count()));
    return std::unique_ptr<Connection>(new Connection(db, absolute));
}

void Connection::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Connection::fail(int code) const
{
    throw SqliteError(code, QString::fromUtf8(sqlite3_errmsg(db_)), path_);
}

Rows Connection::query(const QString &sql, const QVariantList &params)
{
    Rows rows;
    // No result reaches the maximum chunk size, so the callback runs at most once; without a row
    // it does not run, and rows stays empty.
    queryInChunks(sql, params, std::numeric_limits<qsizetype>::max(),
        [&rows](Rows chunk) { rows = std::move(chunk); });
    return rows;
}

void Connection::queryInChunks(const QString &sql, const QVariantList &params,
    qsizetype chunkRows, const std::function<void(Rows)> &onChunk)
{
    if (!db_)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is closed"), path_);
    if (chunkRows < 1)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("a chunk holds at least one row"), path_);
    const QByteArray text = sql.toUtf8();
    StatementGuard guard;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, text.constData(), static_cast<int>(text.size()), &guard.statement, &tail);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(db_));
    // Empty text or a mere comment prepares without an error but leaves the statement null.
    if (!guard.statement)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("the query holds no statement"), path_);
    // SQLite compiles only the first statement: for "SELECT 1; SELECT 2" the tail is " SELECT 2",
    // which is refused. White space after the semicolon is accepted, a comment there is not.
    if (tail && !QByteArray(tail).trimmed().isEmpty())
        throw SqliteError(
            SQLITE_MISUSE, QStringLiteral("the query holds more than one statement"), path_);

    // This is the highest parameter index, not the number of marks: "?3" alone expects three
    // values.
    const int expected = sqlite3_bind_parameter_count(guard.statement);
    if (expected != params.size())
        throw SqliteError(SQLITE_RANGE,
            QStringLiteral("the query takes %1 parameters, %2 were given")
                .arg(expected)
                .arg(params.size()),
            path_);
    for (int i = 0; i < expected; ++i)
        bind(guard.statement, i + 1, params.at(i), path_);

    const int columnCount = sqlite3_column_count(guard.statement);
    auto columns = std::make_shared<QStringList>();
    for (int c = 0; c < columnCount; ++c)
        columns->append(QString::fromUtf8(sqlite3_column_name(guard.statement, c)));
    // Const from here on and shared by all rows of the result, so the names are stored once and
    // outlive the statement.
    std::shared_ptr<const QStringList> shared = std::move(columns);

    Rows rows;
    while ((rc = sqlite3_step(guard.statement)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            values.append(columnValue(guard.statement, c));
        rows.append(Row(shared, std::move(values)));
        // rows is emptied before the callback gets the chunk. Five rows with chunkRows 2 go out as
        // 2, 2 and, after the loop, 1; with chunkRows 5 nothing is left over.
        if (rows.size() == chunkRows)
            onChunk(std::exchange(rows, Rows()));
    }
    if (rc != SQLITE_DONE)
        fail(sqlite3_extended_errcode(db_));
    if (!rows.isEmpty())
        onChunk(std::move(rows));
}

// mutex guards connection, which is null once closed; path is set before the State is shared and
// only read afterwards.
struct Database::State {
    QMutex mutex;
    std::shared_ptr<Connection> connection;
    QString path;
};

namespace
{

// Carries an exception through the future as a plain value, so it keeps its own type. T must be
// default-constructible and cannot be void, which is why work without a result returns true.
template <typename T> struct Outcome {
    T value {};
    std::exception_ptr error;
};

// Runs work on a worker thread and gives back its value, or rethrows its exception, on the
// awaiting coroutine's thread.
//
// Every awaited value below is a named local: an exception that leaves a co_await whose operand
// holds temporaries is mishandled by some compilers (the temporaries are destroyed twice).
template <typename Work> auto offLoop(Work work) -> QCoro::Task<decltype(work())>
{
    using T = decltype(work());
    QFuture<Outcome<T>> future = QtConcurrent::run(workers(), [work = std::move(work)]() {
        Outcome<T> o;
        try {
            o.value = work();
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
    const Outcome<T> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

// Runs work with the open connection on a worker thread, one call on it at a time.
template <typename Work>
auto onConnection(std::shared_ptr<Database::State> state, Work work)
    -> QCoro::Task<decltype(work(std::declval<Connection &>()))>
{
    return offLoop([state = std::move(state), work = std::move(work)]() {
        // Taken on the worker, so waiting for it does not block the event loop. The check below is
        // under the same lock, so close() cannot slip in before the work.
        const QMutexLocker lock(&state->mutex);
        if (!state->connection)
            throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is closed"), state->path);
        return work(*state->connection);
    });
}

} // namespace

QCoro::Task<Database> Database::openReadOnly(QString path, OpenOptions options)
{
    auto state = std::make_shared<State>();
    state->path = path;
    auto opening = offLoop([path, options]() {
        return std::shared_ptr<Connection>(Connection::openReadOnly(path, options));
    });
    // Needs no lock, because no Database refers to the state yet. If opening throws, the state
    // goes away with the coroutine.
    state->connection = co_await opening;
    co_return Database(state);
}

QCoro::Task<Rows> Database::query(QString sql, QVariantList params) const
{
    // A copy in the coroutine's own frame, taken before it suspends: the Database object may be
    // gone by the time the query ends.
    const std::shared_ptr<State> state = state_;
    if (!state)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is not open"));
    auto querying = onConnection(state,
        [sql, params](Connection &connection) { return connection.query(sql, params); });
    Rows rows = co_await querying;
    co_return rows;
}

QCoro::Task<> Database::queryInChunks(
    QString sql, QVariantList params, qsizetype chunkRows, std::function<void(Rows)> onChunk) const
{
    const std::shared_ptr<State> state = state_;
    if (!state)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is not open"));
    auto querying = onConnection(state,
        [sql, params, chunkRows, onChunk = std::move(onChunk)](Connection &connection) {
            connection.queryInChunks(sql, params, chunkRows, onChunk);
            return true;
        });
    co_await querying;
}

QCoro::Task<> Database::close() const
{
    const std::shared_ptr<State> state = state_;
    if (!state)
        co_return;
    // Goes to offLoop directly, because onConnection throws on a closed database, while a second
    // close does nothing. The lock lets a running query finish first; afterwards every copy finds
    // no connection.
    auto closing = offLoop([state]() {
        const QMutexLocker lock(&state->mutex);
        state->connection.reset();
        return true;
    });
    co_await closing;
}

QString Database::path() const
{
    return state_ ? state_->path : QString();
}

} // namespace kestrane::sqlite
