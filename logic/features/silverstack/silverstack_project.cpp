/*
 * Loads a Silverstack project's identity from its SQLite database and gives the record its text,
 * equality and hash. `load` creates the record and awaits `init`, which opens the database
 * read-only, repeats the project query until a row appears, closes the connection and then fills
 * the fields from that row. Whatever `init` throws is caught in `load` and leaves it as a
 * SilverstackProjectException that carries the path and the error's text. Equality and hash read
 * the same five fields, so equal projects hash alike.
 */
#include "features/silverstack/silverstack_project.h"

#include "async/error_text.h"
#include "features/silverstack/time_stamp.h"
#include "sqlite/database.h"
#include "utils/hashing.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <exception>
#include <typeinfo>

namespace kestrane::silverstack
{
namespace
{

// The project's identity: its information row joined with its folder and production rows.
const char kProjectQuery[]
    = "SELECT ZPROJECTINFO.ZPUBLICUID AS ZPUBLICUID, ZNAME AS ZNAME, ZPRODUCTION AS ZPRODUCTION, "
      "ZPRODUCTIONINFO.ZCREATIONDATE AS ZCREATIONDATE "
      "FROM ZPROJECTINFO "
      "INNER JOIN ZFOLDER ON ZPROJECTINFO.ZFOLDER = ZFOLDER.Z_PK "
      "INNER JOIN ZPRODUCTIONINFO ON ZPROJECTINFO.ZPRODUCTIONINFO = ZPRODUCTIONINFO.Z_PK";

class LoadError : public std::runtime_error
{
public:
    explicit LoadError(const QString &message)
        : std::runtime_error(message.toUtf8().toStdString())
    {
    }
};

// An exception_ptr shows its type only when rethrown. The SQLite type is caught before the
// catch-all so that its own toString() supplies the text.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const sqlite::SqliteError &e) {
        return e.toString();
    } catch (...) {
        return async::errorMessage(std::current_exception());
    }
}

// A missing column or a null gives an empty string, while a number throws: toString() alone would
// quietly turn 42 into "42".
QString textOrEmpty(const QVariant &value, const char *column)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType().id() != QMetaType::QString)
        throw LoadError(QStringLiteral("%1 is not a text").arg(QLatin1String(column)));
    return value.toString();
}

// The second "-"-separated piece of the name of the folder that holds the database.
QString idFromFolder(const QString &dbPath)
{
    const QString folder = QFileInfo(dbPath).dir().dirName();
    // The folder "Project-AB12-x" splits into "Project", "AB12" and "x", and the id is "AB12".
    const QStringList pieces = folder.split(QLatin1Char('-'));
    if (pieces.size() < 2)
        throw LoadError(QStringLiteral("ZPUBLICUID is null and the folder name \"%1\" holds no "
                                       "project id")
                            .arg(folder));
    return pieces.at(1);
}

} // namespace

QString SilverstackProjectBase::toString() const
{
    return QStringLiteral("SilverstackProjectBase{name: %1, id: %2, opened: %3, production: %4}")
        .arg(name, id, opened ? QStringLiteral("true") : QStringLiteral("false"), production);
}

bool SilverstackProjectBase::operator==(const SilverstackProjectBase &other) const
{
    // The type check comes first because `equals` casts `other` down without a check of its own.
    return typeid(*this) == typeid(other) && equals(other);
}

SilverstackProjectException::SilverstackProjectException(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
    , message_(message)
{
}

QString SilverstackProjectException::toString() const
{
    return QStringLiteral("SilverstackProjectException: ") + message_;
}

SilverstackProject::SilverstackProject(QString dbPath)
    : dbPath_(std::move(dbPath))
{
}

QString SilverstackProject::toString() const
{
    return QStringLiteral("SilverstackProject{name: %1, id: %2, dbPath: %3, opened: %4, "
                          "production: %5}")
        .arg(name, id, dbPath_, opened ? QStringLiteral("true") : QStringLiteral("false"),
            production);
}

bool SilverstackProject::equals(const SilverstackProjectBase &other) const
{
    const auto &o = static_cast<const SilverstackProject &>(other);
    return dbPath_ == o.dbPath_ && id == o.id && name == o.name && production == o.production
        && opened == o.opened;
}

QCoro::Task<SilverstackProject> SilverstackProject::load(QString dbPath, LoadOptions options)
{
    // The path is copied, not moved, because the error message below still needs it. `project`
    // stays in this coroutine's frame while `init` writes to it through `this`.
    SilverstackProject project(dbPath);
    std::exception_ptr failure;
    try {
        auto reading = project.init(std::move(options));
        co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw SilverstackProjectException(
            QStringLiteral("Failed to load Silverstack project db from ") + dbPath
            + QStringLiteral(":\n") + errorText(failure));
    co_return project;
}

QCoro::Task<> SilverstackProject::init(LoadOptions options)
{
    if (!options.pause)
        options.pause
            = [](std::chrono::milliseconds interval) { return QCoro::sleepFor(interval); };
    // An interval of zero or less counts as 1 ms here, which keeps the division below defined.
    const qint64 interval = std::max<qint64>(1, options.retryInterval.count());
    // One run at once, plus one after each pause, with the number of pauses rounded up. The
    // defaults give 1 + (30000 + 49) / 50 = 601 runs; a limit of 0 gives a single run.
    const qint64 runs = 1 + (options.rowWaitLimit.count() + interval - 1) / interval;

    const QString path = dbPath_;
    const QString sql = QString::fromLatin1(kProjectQuery);
    auto opening
        = sqlite::Database::openReadOnly(path, sqlite::OpenOptions { options.busyTimeout });
    const sqlite::Database db = co_await opening;
    sqlite::Rows rows;
    for (qint64 run = 1;; ++run) {
        auto querying = db.query(sql);
        rows = co_await querying;
        if (!rows.isEmpty())
            break;
        // Tested before the pause, so the last empty run fails at once instead of waiting again.
        if (run >= runs)
            throw LoadError(QStringLiteral("the project row did not appear within %1 ms")
                                .arg(options.rowWaitLimit.count()));
        auto pausing = options.pause(options.retryInterval);
        co_await pausing;
    }
    // The rows are already in memory, so the connection is not needed while the fields are checked
    // and filled.
    auto closing = db.close();
    co_await closing;

    const sqlite::Row &row = rows.constFirst();
    const QVariant uid = row.value(QStringLiteral("ZPUBLICUID"));
    id = (uid.isValid() && !uid.isNull()) ? textOrEmpty(uid, "ZPUBLICUID") : idFromFolder(path);
    name = textOrEmpty(row.value(QStringLiteral("ZNAME")), "ZNAME");
    production = textOrEmpty(row.value(QStringLiteral("ZPRODUCTION")), "ZPRODUCTION");
    const QVariant created = row.value(QStringLiteral("ZCREATIONDATE"));
    const int kind = created.isValid() ? created.metaType().id() : QMetaType::UnknownType;
    if (kind != QMetaType::Double && kind != QMetaType::LongLong)
        throw LoadError(QStringLiteral("ZCREATIONDATE is not a number of seconds"));
    createdOn = getDateTimeFromMacOsTimestamp(created.toDouble());
    // The lock is a folder named after the whole file name, such as "a.psdb.pslock" for "a.psdb";
    // a plain file of that name does not count. It is looked up once per load.
    opened = QFileInfo(path + QStringLiteral(".pslock")).isDir();
}

size_t qHash(const SilverstackProjectBase &project, size_t seed)
{
    // Other record types have no path and hash with an empty one.
    const auto *concrete = dynamic_cast<const SilverstackProject *>(&project);
    return utils::hashFields(seed, concrete ? concrete->dbPath() : QString(), project.id,
        project.name, project.production, project.opened);
}

} // namespace kestrane::silverstack
