/*
 * Builds SQLite databases in a Core Data style layout, with made-up clips, jobs and project rows,
 * and changes them the way another running program would. SilverstackDb owns one connection and
 * its prepared statements; its SQL goes through one helper that binds values, steps the statement
 * and throws on failure. ChangingWriter and HeldCommit each write from a thread of their own over
 * a separate connection, the latter through a custom VFS that stops a commit midway.
 * SilverstackHome lays out the folders, lock folders, markers and thumbnails around such a
 * database.
 */
#include "features/silverstack/testing/silverstack_generator.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kestrane::test_support
{
namespace
{

// The message comes from the connection's latest error, so call this right after the failing call,
// before another call on the same connection replaces the text.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

// Binds one parameter, whose index counts from 1 as SQLite does. The type held by the variant
// picks the storage class, so an int and its decimal text are stored differently.
void bindValue(sqlite3 *db, sqlite3_stmt *statement, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid or null variant is the way to write SQL NULL; a plain QVariant() in a row map
    // ends up here.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray blob = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array dies at the end of
            // this block, long before the statement is stepped.
            rc = sqlite3_bind_blob(
                statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
            break;
        }
        // Types without a case of their own are stored as the text that QVariant::toString makes
        // of them.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(
                statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db, QStringLiteral("bind"));
}

// One table of the fixed part of the schema. createTables puts the columns text between the
// parentheses of CREATE TABLE as it stands, so it has to be the whole definition, key column
// included.
struct Table {
    const char *name;
    const char *columns; // after Z_PK
};

// The tables, with the columns that the queries read and a few of Core Data's own.
const Table kTables[] = {
    { "Z_PRIMARYKEY", "Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER" },
    { "ZFOLDER",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZFOLDERTYPE INTEGER, "
        "ZPARENT INTEGER, ZNAME VARCHAR, ZUPDATEDAT TIMESTAMP" },
    { "ZPRODUCTIONINFO",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZPRODUCTION VARCHAR, "
        "ZCREATIONDATE TIMESTAMP, ZDIRECTOR VARCHAR, ZCINEMATOGRAPHER VARCHAR, "
        "ZCAMERAASSISTANT VARCHAR, ZDIGITALIMAGETECHNICIAN VARCHAR, ZDATAWRANGLER VARCHAR, "
        "ZLOCATION VARCHAR" },
    { "ZPROJECTINFO",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZPUBLICUID VARCHAR, "
        "ZFOLDER INTEGER, ZPRODUCTIONINFO INTEGER" },
    { "ZMEDIABININFO", "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZFOLDER INTEGER" },
    { "ZHASHINFO",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZXXHASH64 VARCHAR, ZMD5 VARCHAR, "
        "ZSHA1 VARCHAR" },
    { "ZTIMECODERANGE",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZSTARTFRAME INTEGER, ZFPS FLOAT, "
        "ZDROPFLAG INTEGER" },
    { "ZFILERESOURCE",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZOWNER INTEGER, "
        "ZFILESIZE INTEGER, ZCOMPANIONINCLUDEDFILESIZE INTEGER" },
    { "ZACTIVITYJOB",
        "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZNAME VARCHAR, "
        "ZPUBLICUID VARCHAR, ZPROGRESS FLOAT, ZTIMEELAPSED FLOAT, ZCREATIONDATE TIMESTAMP, "
        "ZSTARTDATE TIMESTAMP, ZFINISHDATE TIMESTAMP, ZSTATEIDENTIFIER VARCHAR, "
        "ZREADFLAG INTEGER" },
};

// Used twice: as SQL in createTables and as a list that clipColumnTables takes apart. Keep it
// comma-separated with the name first in each entry, and put no comma inside a type.
const char kOwnerColumns[]
    = "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZNAME VARCHAR, ZUID VARCHAR, "
      "ZUSERINFO INTEGER, ZTIMECODERANGE INTEGER, ZHASHINFO INTEGER, ZUPDATEDAT TIMESTAMP, "
      "ZREELNAME VARCHAR, ZCAMERA VARCHAR, ZDURATION FLOAT, ZSHOOTINGDATE TIMESTAMP, "
      "ZWHITEPOINTCCSHIFT FLOAT, ZWHITEPOINTKELVIN INTEGER, ZASA INTEGER, ZEXPOSURE VARCHAR, "
      "ZFILTER VARCHAR, ZLOOKNAME VARCHAR, ZSHUTTER VARCHAR, ZLENS VARCHAR, ZTSTOP VARCHAR, "
      "ZFSTOP VARCHAR, ZRAWPIXELWIDTH INTEGER, ZRAWPIXELHEIGHT INTEGER, ZRAWCROPORIGINX INTEGER, "
      "ZRAWCROPORIGINY INTEGER, ZPIXELWIDTH INTEGER, ZPIXELHEIGHT INTEGER, ZSENSORFPS FLOAT";
// The leading comma lets this be appended straight to kOwnerColumns; the same goes for
// kUserInfoOptional and kUserInfoColumns.
const char kOwnerOptional[] = ", ZFOCALLENGTH VARCHAR, ZFOCUSDISTANCE VARCHAR, ZNDFILTER VARCHAR, "
                              "ZDISTANCETOOBJECT VARCHAR";
const char kUserInfoColumns[]
    = "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZUPDATEDAT TIMESTAMP, "
      "ZSCENE VARCHAR, ZSHOT VARCHAR, ZTAKE VARCHAR, ZFLAG INTEGER, ZLABEL INTEGER, "
      "ZRATING INTEGER, ZCOMMENT VARCHAR";
const char kUserInfoOptional[]
    = ", ZTAGS VARCHAR, ZCUSTOM1 VARCHAR, ZCUSTOM2 VARCHAR, ZCUSTOM3 VARCHAR";
// createTables may append one transcoding column to this, depending on the options.
const char kVersionColumns[]
    = "Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZOWNER INTEGER, "
      "ZMEDIABIN INTEGER, ZINPOINT INTEGER, ZOUTPOINTINCLUSIVE INTEGER, "
      "ZTHUMBNAILVERSION INTEGER, ZTHUMBNAILINDEX INTEGER";

// Which of the clip's tables a column of ClipSpec::values belongs to.
const std::map<QString, QString> &clipColumnTables()
{
    // Built once, on the first call, from the same texts that create the tables, so a column added
    // there can be set on a clip without another list to maintain.
    static const std::map<QString, QString> tables = [] {
        std::map<QString, QString> t;
        const auto add = [&t](const char *table, const char *columns) {
            for (const QString &c : QString::fromLatin1(columns).split(QLatin1Char(','))) {
                // For ", ZTAGS VARCHAR" the split gives an empty piece and " ZTAGS VARCHAR"; the
                // first is skipped below and the second trims down to "ZTAGS".
                const QString column = c.trimmed().section(QLatin1Char(' '), 0, 0);
                // Names beginning with "Z_", such as Z_PK, occur in every clip table and so can't
                // tell which one is meant. They are left out, and a caller who passes one gets an
                // exception.
                if (!column.isEmpty() && !column.startsWith(QLatin1String("Z_")))
                    t.emplace(column, QString::fromLatin1(table));
            }
        };
        add("ZRESOURCEOWNER", kOwnerColumns);
        add("ZRESOURCEOWNER", kOwnerOptional);
        add("ZUSERINFO", kUserInfoColumns);
        add("ZUSERINFO", kUserInfoOptional);
        add("ZVERSION", kVersionColumns);
        // Both transcoding columns are known here although a database has at most one of them.
        // Setting the one it lacks passes the lookup and then fails when SQLite prepares the
        // statement.
        add("ZVERSION", ", ZTRANSCODEDFROMVIDEOVERSION INTEGER");
        add("ZVERSION", ", ZUSEDASTARGETBYTRANSCODINGINFO INTEGER");
        // ZOWNER is left out of this list on purpose of the lookup: the name already belongs to
        // ZVERSION, and a column can map to one table only.
        add("ZFILERESOURCE", "ZFILESIZE INTEGER, ZCOMPANIONINCLUDEDFILESIZE INTEGER");
        add("ZHASHINFO", "ZXXHASH64 VARCHAR, ZMD5 VARCHAR, ZSHA1 VARCHAR");
        add("ZTIMECODERANGE", "ZSTARTFRAME INTEGER, ZFPS FLOAT, ZDROPFLAG INTEGER");
        // ZUPDATEDAT exists in both the owner and the user info table. A caller's value goes to
        // the owner row; the one in ZUSERINFO can't be reached through this map.
        t[QStringLiteral("ZUPDATEDAT")] = QStringLiteral("ZRESOURCEOWNER");
        return t;
    }();
    return tables;
}

} // namespace

// Prepared statements by their SQL text. The key doesn't name the connection, so one cache serves
// exactly one connection, and it must be cleared before that connection is closed.
class StatementCache
{
public:
    ~StatementCache() { clear(); }
    sqlite3_stmt *get(sqlite3 *db, const QString &sql)
    {
        auto it = cache_.find(sql);
        if (it != cache_.end()) {
            // A statement whose last run threw was never reset, so that happens here before reuse.
            // Resetting keeps the old bindings, hence the separate call that turns them back into
            // NULL.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt *statement = nullptr;
        // Only the first statement of the text is compiled, because the tail pointer is not asked
        // for; pass one statement per call.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail(db, sql);
        cache_.emplace(sql, statement);
        return statement;
    }
    // Emptying the map after finalizing makes a second call harmless, which happens when the
    // destructor follows close().
    void clear()
    {
        for (auto &[sql, statement] : cache_)
            sqlite3_finalize(statement);
        cache_.clear();
    }

private:
    std::map<QString, sqlite3_stmt *> cache_;
};

namespace
{

// Runs one statement; answers the first column of each row.
QVariantList run(sqlite3 *db, StatementCache &cache, const QString &sql, const QVariantList &params)
{
    // Parameters are matched by position, the first to the first question mark. A statement that
    // returns no rows, such as an INSERT, goes straight to SQLITE_DONE and yields an empty list.
    sqlite3_stmt *statement = cache.get(db, sql);
    for (int i = 0; i < params.size(); ++i)
        bindValue(db, statement, i + 1, params.at(i));
    QVariantList firstColumn;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_INTEGER:
            firstColumn.append(QVariant::fromValue<qint64>(sqlite3_column_int64(statement, 0)));
            break;
        case SQLITE_FLOAT:
            firstColumn.append(sqlite3_column_double(statement, 0));
            break;
        case SQLITE_NULL:
            firstColumn.append(QVariant());
            break;
        // Text and blobs both come back as a string, read as UTF-8 up to the first zero byte.
        default:
            firstColumn.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        }
    }
    // The statement is left as it is when this throws; the next get() of the same SQL resets it.
    if (rc != SQLITE_DONE)
        fail(db, sql);
    sqlite3_reset(statement);
    return firstColumn;
}

// Opens a connection that the caller owns and must close. Without create a missing file is an
// error rather than a new empty database; a null vfs means SQLite's default one.
sqlite3 *openWriting(const QString &path, bool create, const char *vfs = nullptr)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, vfs) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the message, so
        // the text is copied first and the handle closed afterwards.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw std::runtime_error(
            (QStringLiteral("cannot open ") + path + QStringLiteral(": ") + message).toStdString());
    }
    // Several connections may write to the same file, so a locked database is retried for up to 10
    // seconds before SQLITE_BUSY is reported.
    sqlite3_busy_timeout(db, 10'000);
    return db;
}

// Finalizes the statements first, since sqlite3_close_v2 keeps a connection alive for as long as
// it has unfinalized ones. Both arguments may be null, as they are in a moved-from SilverstackDb.
void close(sqlite3 *db, std::unique_ptr<StatementCache> &cache)
{
    if (cache)
        cache->clear();
    if (db)
        sqlite3_close_v2(db);
}

} // namespace

// What the thread that builds a HeldCommit shares with its writer thread. The mutex guards the
// three flags; error is written before done is set and read only after the writer has been joined.
struct HeldCommit::Hold {
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the writer once it has reached the sync and is waiting there.
    bool held = false;
    // Set by release() to let the writer go on; it may be set before the writer starts to wait.
    bool released = false;
    // Set when the writer has finished, whether the change went through or threw.
    bool done = false;
    std::exception_ptr error;
};

namespace
{

// The VFS of HeldCommit: the default VFS, whose "-wal" files wait in their first sync while a
// commit is armed to be held.
namespace held_sync
{

const char kName[] = "kestrane-held-sync";

// Held only briefly and never together with a Hold's own mutex, so the two have no lock order to
// get wrong. Keep it that way.
std::mutex holdMutex;
HeldCommit::Hold *armed = nullptr; // guarded by holdMutex

// Both are filled in by registerOnce and only read after that.
sqlite3_vfs *base = nullptr;
sqlite3_vfs vfs;

// The file object SQLite allocates for this VFS. The sqlite3_file has to stay the first member,
// because SQLite passes a pointer to it and the methods cast that back to File.
struct File {
    sqlite3_file file;
    sqlite3_file *inner; // the default VFS's file, right behind this one
    bool wal;
};

sqlite3_file *inner(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->inner;
}

// Blocks the calling thread if a hold is armed. Taking the pointer out while locked means only one
// sync waits; the later ones, such as those of a checkpoint, find null and pass.
void holdOnce()
{
    HeldCommit::Hold *hold = nullptr;
    {
        const std::lock_guard lock(holdMutex);
        hold = std::exchange(armed, nullptr);
    }
    if (!hold)
        return;
    // The Hold outlives this wait because the writer thread, which is the one blocked here, keeps
    // a shared_ptr to it.
    std::unique_lock lock(hold->mutex);
    hold->held = true;
    hold->changed.notify_all();
    // The predicate covers a release that came before the wait, and spurious wake-ups. There is no
    // time limit, so somebody has to call release().
    hold->changed.wait(lock, [hold] { return hold->released; });
}

// Like the other forwarders below, passes the inner file and not its own, since the default VFS's
// methods expect their own structure at that address.
int fileClose(sqlite3_file *file)
{
    return inner(file)->pMethods->xClose(inner(file));
}
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return inner(file)->pMethods->xRead(inner(file), buffer, amount, offset);
}
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    return inner(file)->pMethods->xWrite(inner(file), buffer, amount, offset);
}
int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return inner(file)->pMethods->xTruncate(inner(file), size);
}
// The wait comes before the real sync. At that point SQLite has not yet published the transaction
// in the WAL index, so readers keep seeing the old state while the writer still holds the write
// lock.
int fileSync(sqlite3_file *file, int flags)
{
    if (reinterpret_cast<File *>(file)->wal)
        holdOnce();
    return inner(file)->pMethods->xSync(inner(file), flags);
}
int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return inner(file)->pMethods->xFileSize(inner(file), size);
}
int fileLock(sqlite3_file *file, int level)
{
    return inner(file)->pMethods->xLock(inner(file), level);
}
int fileUnlock(sqlite3_file *file, int level)
{
    return inner(file)->pMethods->xUnlock(inner(file), level);
}
int fileCheckReservedLock(sqlite3_file *file, int *out)
{
    return inner(file)->pMethods->xCheckReservedLock(inner(file), out);
}
int fileControl(sqlite3_file *file, int op, void *argument)
{
    return inner(file)->pMethods->xFileControl(inner(file), op, argument);
}
int fileSectorSize(sqlite3_file *file)
{
    return inner(file)->pMethods->xSectorSize(inner(file));
}
int fileDeviceCharacteristics(sqlite3_file *file)
{
    return inner(file)->pMethods->xDeviceCharacteristics(inner(file));
}
// The shared-memory methods must be forwarded for write-ahead logging to work through this VFS, as
// the WAL index lives there.
int fileShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    return inner(file)->pMethods->xShmMap(inner(file), region, size, extend, out);
}
int fileShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return inner(file)->pMethods->xShmLock(inner(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *file)
{
    inner(file)->pMethods->xShmBarrier(inner(file));
}
int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return inner(file)->pMethods->xShmUnmap(inner(file), deleteFlag);
}
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return inner(file)->pMethods->xFetch(inner(file), offset, amount, out);
}
int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return inner(file)->pMethods->xUnfetch(inner(file), offset, page);
}

// Filled by position, so the order must follow sqlite3_io_methods. Version 3 promises SQLite the
// shared-memory methods and also xFetch and xUnfetch.
const sqlite3_io_methods kMethods
    = { 3, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
          fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap,
          fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch };

// SQLite passes one block of szOsFile bytes. The front is the File, and the default VFS opens its
// own file object in the bytes directly after it.
int openFile(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    File *held = reinterpret_cast<File *>(file);
    held->inner = reinterpret_cast<sqlite3_file *>(held + 1);
    held->wal = (flags & SQLITE_OPEN_WAL) != 0;
    // The default VFS gets itself as the first argument, not this wrapper, so that it sees its own
    // structure.
    const int rc = base->xOpen(base, name, held->inner, flags, outFlags);
    // An inner file below version 3 lacks methods that kMethods would call. It is closed here,
    // because with null pMethods SQLite won't call xClose on this file.
    if (held->inner->pMethods && held->inner->pMethods->iVersion < 3) {
        held->inner->pMethods->xClose(held->inner);
        held->file.pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    // SQLite calls xClose whenever pMethods is set, even if opening failed. Copying the inner
    // file's state means a close is forwarded exactly when there is something to close.
    held->file.pMethods = held->inner->pMethods ? &kMethods : nullptr;
    return rc;
}

// Registers the VFS once per process, however many HeldCommits are made. If it throws, the
// once_flag stays unset and the next call tries again.
void registerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        base = sqlite3_vfs_find(nullptr);
        // Copying the default VFS keeps its other functions, such as deleting files and reading
        // the clock; only the opening of files is replaced.
        vfs = *base;
        vfs.zName = kName;
        // Room for both file objects in the one block that openFile divides.
        vfs.szOsFile = int(sizeof(File)) + base->szOsFile;
        vfs.xOpen = openFile;
        vfs.pNext = nullptr;
        // The 0 means that it doesn't become the default: only connections that ask for it by name
        // go through it.
        if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
            throw std::runtime_error("cannot register the VFS of held commits");
    });
}

} // namespace held_sync

// Seconds since 2001-01-01, the reference date of Core Data: 726,000,000 / 86,400 gives 8402 whole
// days, of which 8400 lead up to 2024-01-01.
constexpr double kShootingStart = 726'000'000.0; // 2024-01-03
// 100,000 seconds, a bit less than 28 hours, after the first shooting date.
constexpr double kUpdateStart = 726'100'000.0;

} // namespace

// The number goes in as decimal digits padded to 12, which gives the usual UUID shape: 42 becomes
// 5E1F0000-0000-4000-8000-000000000042. Different numbers give different identifiers.
QString generatedUid(qint64 number)
{
    return QStringLiteral("5E1F0000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

// Takes over the connection; the destructor closes it.
SilverstackDb::SilverstackDb(sqlite3 *db, QString path, GeneratorOptions options)
    : db_(db)
    , statements_(std::make_unique<StatementCache>())
    , path_(std::move(path))
    , options_(std::move(options))
{
}

// Nulling the source's handle keeps the connection from being closed twice. The source has no
// statement cache afterwards, so it may only be destroyed or assigned to.
SilverstackDb::SilverstackDb(SilverstackDb &&other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , statements_(std::move(other.statements_))
    , path_(std::move(other.path_))
    , options_(std::move(other.options_))
    , libraryKey_(other.libraryKey_)
    , clipCount_(other.clipCount_)
{
}

SilverstackDb &SilverstackDb::operator=(SilverstackDb &&other) noexcept
{
    // Without this test a self-move would close the connection it is about to keep.
    if (this != &other) {
        close(db_, statements_);
        db_ = std::exchange(other.db_, nullptr);
        statements_ = std::move(other.statements_);
        path_ = std::move(other.path_);
        options_ = std::move(other.options_);
        libraryKey_ = other.libraryKey_;
        clipCount_ = other.clipCount_;
    }
    return *this;
}

SilverstackDb::~SilverstackDb()
{
    close(db_, statements_);
}

// Makes the tables, the project folder and the library folder, each step in its own transaction. A
// file that already holds these tables makes CREATE TABLE fail, so the path should be new.
SilverstackDb SilverstackDb::create(const QString &path, const GeneratorOptions &options)
{
    SilverstackDb db(openWriting(path, true), path, options);
    // Has to come before the first transaction, as SQLite can't switch to WAL inside one. The mode
    // is stored in the file, so later connections use it too.
    if (options.wal)
        db.column(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.createTables();
    db.createProjectRows();
    return db;
}

// Attaches to an existing database and reads back what the other methods rely on. Of the options
// only optionalColumns is restored; the rest keep their defaults.
SilverstackDb SilverstackDb::open(const QString &path, const char *vfs)
{
    SilverstackDb db(openWriting(path, false, vfs), path, {});
    const QVariantList library = db.column(
        QStringLiteral("SELECT Z_PK FROM ZFOLDER WHERE ZFOLDERTYPE = ?"), { kTopFolderType });
    // Without a top folder the list is empty and the key becomes 0.
    db.libraryKey_ = library.value(0).toLongLong();
    // addClip numbers on from here: with 20 clips in the file the next one gets number 21.
    db.clipCount_ = db.column(QStringLiteral("SELECT COUNT(*) FROM ZRESOURCEOWNER"))
                        .value(0)
                        .toLongLong();
    // The optional columns are created together or not at all, so ZTAGS alone tells whether they
    // are there.
    db.options_.optionalColumns
        = !db.column(QStringLiteral("SELECT name FROM pragma_table_info('ZUSERINFO') "
                                    "WHERE name = 'ZTAGS'"))
               .isEmpty();
    return db;
}

// Runs in one transaction; if a statement throws, closing the connection rolls the tables back.
void SilverstackDb::createTables()
{
    begin();
    for (const Table &table : kTables)
        exec(QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(QLatin1String(table.name), QLatin1String(table.columns)));
    const bool optional = options_.optionalColumns;
    exec(QStringLiteral("CREATE TABLE ZRESOURCEOWNER (%1%2)")
             .arg(QLatin1String(kOwnerColumns), optional ? QLatin1String(kOwnerOptional) : QLatin1String()));
    exec(QStringLiteral("CREATE TABLE ZUSERINFO (%1%2)")
             .arg(QLatin1String(kUserInfoColumns),
                 optional ? QLatin1String(kUserInfoOptional) : QLatin1String()));
    // At most one of the two columns is added; for another setting the text stays empty and
    // ZVERSION has neither.
    QString transcoding;
    if (options_.transcoding == TranscodingColumn::TranscodedFromVideoVersion)
        transcoding = QStringLiteral(", ZTRANSCODEDFROMVIDEOVERSION INTEGER");
    else if (options_.transcoding == TranscodingColumn::UsedAsTargetByTranscodingInfo)
        transcoding = QStringLiteral(", ZUSEDASTARGETBYTRANSCODINGINFO INTEGER");
    exec(QStringLiteral("CREATE TABLE ZVERSION (%1%2)")
             .arg(QLatin1String(kVersionColumns), transcoding));
    // These match the lookups by owner in setClipValues and by parent in folder(), which would
    // otherwise scan whole tables.
    exec(QStringLiteral("CREATE INDEX ZVERSION_ZOWNER_INDEX ON ZVERSION (ZOWNER)"));
    exec(QStringLiteral("CREATE INDEX ZFILERESOURCE_ZOWNER_INDEX ON ZFILERESOURCE (ZOWNER)"));
    exec(QStringLiteral("CREATE INDEX ZFOLDER_ZPARENT_INDEX ON ZFOLDER (ZPARENT)"));
    // Maps the numbers found in Z_ENT to entity names. Z_MAX is written as 0 and insert() doesn't
    // raise it, so don't take it for the highest key.
    const std::pair<int, const char *> entities[] = { { kVideoClipEntity, "VideoClip" },
        { kAudioClipEntity, "AudioClip" }, { kCopyJobEntity, "CopyJob" },
        { kTranscodeJobEntity, "TranscodeJob" } };
    for (const auto &[entity, name] : entities)
        exec(QStringLiteral("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) "
                            "VALUES (?, ?, 0, 0)"),
            { entity, QString::fromLatin1(name) });
    commit();
}

// Needs the tables. Sets libraryKey_, the folder under which folder() puts all bins.
void SilverstackDb::createProjectRows()
{
    begin();
    const qint64 projectFolder = insert(QStringLiteral("ZFOLDER"),
        { { QStringLiteral("ZFOLDERTYPE"), 20000 }, { QStringLiteral("ZNAME"), options_.projectName },
            { QStringLiteral("ZUPDATEDAT"), kUpdateStart } });
    libraryKey_ = insert(QStringLiteral("ZFOLDER"),
        { { QStringLiteral("ZFOLDERTYPE"), kTopFolderType },
            { QStringLiteral("ZPARENT"), projectFolder },
            { QStringLiteral("ZNAME"), QStringLiteral("Library") },
            { QStringLiteral("ZUPDATEDAT"), kUpdateStart } });
    // Without the project row both the ZPROJECTINFO and the ZPRODUCTIONINFO rows are missing,
    // while the two folders are still there.
    if (options_.projectRow) {
        const qint64 production = insert(QStringLiteral("ZPRODUCTIONINFO"),
            { { QStringLiteral("ZPRODUCTION"), options_.production },
                { QStringLiteral("ZCREATIONDATE"), options_.creationDate },
                { QStringLiteral("ZDIRECTOR"), QStringLiteral("Director") },
                { QStringLiteral("ZCINEMATOGRAPHER"), QStringLiteral("Cinematographer") },
                { QStringLiteral("ZCAMERAASSISTANT"), QStringLiteral("Assistant") },
                { QStringLiteral("ZDIGITALIMAGETECHNICIAN"), QStringLiteral("DIT") },
                { QStringLiteral("ZDATAWRANGLER"), QVariant() },
                { QStringLiteral("ZLOCATION"), QStringLiteral("Berlin") } });
        insert(QStringLiteral("ZPROJECTINFO"),
            { { QStringLiteral("ZPUBLICUID"), options_.publicUid },
                { QStringLiteral("ZFOLDER"), projectFolder },
                { QStringLiteral("ZPRODUCTIONINFO"), production } });
    }
    commit();
}

// SQLite doesn't nest transactions, so don't call addClips or setClipValues between begin and
// commit: they begin one themselves.
void SilverstackDb::begin()
{
    exec(QStringLiteral("BEGIN"));
}

void SilverstackDb::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void SilverstackDb::exec(const QString &sql, const QVariantList &params)
{
    run(db_, *statements_, sql, params);
}

QVariantList SilverstackDb::column(const QString &sql, const QVariantList &params) const
{
    return run(db_, *statements_, sql, params);
}

// Names can't be bound as parameters and are pasted into the SQL; the values are bound. The map is
// sorted by key, so the same set of columns always gives the same text and reuses one cached
// statement. At least one value is needed, as SQLite rejects an empty column list.
qint64 SilverstackDb::insert(const QString &table, const QVariantMap &values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns.append(it.key());
        marks.append(QStringLiteral("?"));
        params.append(it.value());
    }
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
             .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        params);
    // Z_PK is an INTEGER PRIMARY KEY and thus the rowid itself, so this is the new row's key.
    return sqlite3_last_insert_rowid(db_);
}

void SilverstackDb::update(const QString &table, qint64 key, const QVariantMap &values)
{
    // An UPDATE with nothing after SET is not valid SQL. setProjectValues gets here when it is
    // given only a name.
    if (values.isEmpty())
        return;
    QStringList sets;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        sets.append(it.key() + QStringLiteral(" = ?"));
        params.append(it.value());
    }
    // Goes last because the key's question mark stands after those of the SET list.
    params.append(key);
    exec(QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?").arg(table, sets.join(QLatin1Char(','))),
        params);
}

// Walks down from the library and creates what is missing. For "Day 1/A" it finds or makes "Day
// 1", then "A" below it, and returns the key of "A". An empty path gives the library folder
// itself.
qint64 SilverstackDb::folder(const QString &path)
{
    qint64 parent = libraryKey_;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QVariantList found = column(
            QStringLiteral("SELECT Z_PK FROM ZFOLDER WHERE ZPARENT = ? AND ZNAME = ?"),
            { parent, name });
        if (!found.isEmpty()) {
            parent = found.constFirst().toLongLong();
            continue;
        }
        parent = insert(QStringLiteral("ZFOLDER"),
            { { QStringLiteral("ZFOLDERTYPE"), kBinFolderType }, { QStringLiteral("ZPARENT"), parent },
                { QStringLiteral("ZNAME"), name }, { QStringLiteral("ZUPDATEDAT"), kUpdateStart } });
    }
    return parent;
}

// Writes the rows of one clip and returns the key of its ZRESOURCEOWNER row. It opens no
// transaction, so unless the caller has begun one, each insert commits by itself.
qint64 SilverstackDb::addClip(const ClipSpec &clip)
{
    const qint64 n = ++clipCount_;
    // Each reel has 1000 clips: number 1 gives A001C00001_240103_R1AB.mov, number 1000 is still in
    // A001, and 1001 gives A002C01001_240103_R1AB.mov.
    const QString name = clip.name.isEmpty()
        ? QStringLiteral("A%1C%2_240103_R1AB.mov")
              .arg(1 + (n - 1) / 1000, 3, 10, QLatin1Char('0'))
              .arg(n, 5, 10, QLatin1Char('0'))
        : clip.name;
    const qint64 bin = folder(clip.folder);
    // A folder has one media bin row, made with its first clip and shared by the clips that
    // follow.
    const QVariantList bins = column(
        QStringLiteral("SELECT Z_PK FROM ZMEDIABININFO WHERE ZFOLDER = ?"), { bin });
    const qint64 mediaBin = bins.isEmpty()
        ? insert(QStringLiteral("ZMEDIABININFO"), { { QStringLiteral("ZFOLDER"), bin } })
        : bins.constFirst().toLongLong();

    // Every column of the clip's rows, made up from its number, then the spec's own values.
    std::map<QString, QVariantMap> rows;
    rows[QStringLiteral("ZTIMECODERANGE")] = { { QStringLiteral("ZSTARTFRAME"), n * 1000 },
        { QStringLiteral("ZFPS"), 25.0 }, { QStringLiteral("ZDROPFLAG"), 0 } };
    // The multiplied number in hexadecimal, padded to 16 digits, so clips have different hashes:
    // clip 1 gets 0000000000001eef.
    rows[QStringLiteral("ZHASHINFO")]
        = { { QStringLiteral("ZXXHASH64"), QStringLiteral("%1").arg(n * 7919, 16, 16, QLatin1Char('0')) },
              { QStringLiteral("ZMD5"), QVariant() }, { QStringLiteral("ZSHA1"), QVariant() } };
    // The remainders spread the values over the clips. Clip 12 gets scene 2, shot C, take 4, flag
    // 1 and rating 0.
    QVariantMap userInfo = { { QStringLiteral("ZUPDATEDAT"), kUpdateStart },
        { QStringLiteral("ZSCENE"), QString::number(1 + n / 10) },
        { QStringLiteral("ZSHOT"), QString(QChar(char16_t(u'A' + n % 5))) },
        { QStringLiteral("ZTAKE"), QString::number(1 + n % 9) },
        { QStringLiteral("ZFLAG"), n % 3 == 0 ? 1 : 0 }, { QStringLiteral("ZLABEL"), clip.label },
        { QStringLiteral("ZRATING"), n % 6 }, { QStringLiteral("ZCOMMENT"), QVariant() } };
    // The columns exist only with this option; naming them otherwise would make the INSERT fail.
    // Every fiftieth clip gets the tags "hidden,vfx".
    if (options_.optionalColumns) {
        userInfo[QStringLiteral("ZTAGS")] = n % 50 == 0 ? QVariant(QStringLiteral("hidden,vfx"))
                                                       : QVariant(QStringLiteral("day"));
        userInfo[QStringLiteral("ZCUSTOM1")] = QStringLiteral("c1-%1").arg(n);
        userInfo[QStringLiteral("ZCUSTOM2")] = QVariant();
        userInfo[QStringLiteral("ZCUSTOM3")] = QString();
    }
    rows[QStringLiteral("ZUSERINFO")] = userInfo;
    // Each clip is updated one second and shot one minute after the one before, so sorting by
    // either date gives the order of creation. Reel and camera are cut from the name: A001 and A.
    QVariantMap owner = { { QStringLiteral("ZNAME"), name },
        { QStringLiteral("ZUID"), generatedUid(n) }, { QStringLiteral("ZUPDATEDAT"), kUpdateStart + double(n) },
        { QStringLiteral("ZREELNAME"), name.left(4) }, { QStringLiteral("ZCAMERA"), name.left(1) },
        { QStringLiteral("ZDURATION"), 250.0 + double(n % 500) },
        { QStringLiteral("ZSHOOTINGDATE"), kShootingStart + double(n) * 60.0 },
        { QStringLiteral("ZWHITEPOINTCCSHIFT"), 0.5 }, { QStringLiteral("ZWHITEPOINTKELVIN"), 5600 },
        { QStringLiteral("ZASA"), 800 }, { QStringLiteral("ZEXPOSURE"), QStringLiteral("0") },
        { QStringLiteral("ZFILTER"), QVariant() }, { QStringLiteral("ZLOOKNAME"), QStringLiteral("Rec709") },
        // The exposure time in seconds: 1/50 s, a 180° shutter at 25 frames per second.
        { QStringLiteral("ZSHUTTER"), QStringLiteral("0.02") },
        { QStringLiteral("ZLENS"), QStringLiteral("35mm") }, { QStringLiteral("ZTSTOP"), QStringLiteral("T2.8") },
        { QStringLiteral("ZFSTOP"), QVariant() }, { QStringLiteral("ZRAWPIXELWIDTH"), 4448 },
        { QStringLiteral("ZRAWPIXELHEIGHT"), 3096 }, { QStringLiteral("ZRAWCROPORIGINX"), 0 },
        { QStringLiteral("ZRAWCROPORIGINY"), 0 }, { QStringLiteral("ZPIXELWIDTH"), 3840 },
        { QStringLiteral("ZPIXELHEIGHT"), 2160 }, { QStringLiteral("ZSENSORFPS"), 25.0 } };
    if (options_.optionalColumns) {
        owner[QStringLiteral("ZFOCALLENGTH")] = QStringLiteral("35");
        owner[QStringLiteral("ZFOCUSDISTANCE")] = QStringLiteral("2.5"); // metres
        owner[QStringLiteral("ZNDFILTER")] = QVariant();
        owner[QStringLiteral("ZDISTANCETOOBJECT")] = QStringLiteral("3m");
    }
    rows[QStringLiteral("ZRESOURCEOWNER")] = owner;
    QVariantMap version = { { QStringLiteral("ZINPOINT"), 0 },
        { QStringLiteral("ZOUTPOINTINCLUSIVE"), 249 }, { QStringLiteral("ZTHUMBNAILVERSION"), 1 },
        { QStringLiteral("ZTHUMBNAILINDEX"), 0 } };
    // A value marks a transcoded copy and NULL an ordinary clip. The 1 is a fixed number, not the
    // key of a row looked up here. Without either column transcodedCopy has no effect.
    if (options_.transcoding == TranscodingColumn::TranscodedFromVideoVersion)
        version[QStringLiteral("ZTRANSCODEDFROMVIDEOVERSION")]
            = clip.transcodedCopy ? QVariant(qint64(1)) : QVariant();
    else if (options_.transcoding == TranscodingColumn::UsedAsTargetByTranscodingInfo)
        version[QStringLiteral("ZUSEDASTARGETBYTRANSCODINGINFO")]
            = clip.transcodedCopy ? QVariant(qint64(1)) : QVariant();
    rows[QStringLiteral("ZVERSION")] = version;
    rows[QStringLiteral("ZFILERESOURCE")] = { { QStringLiteral("ZFILESIZE"), 1'000'000 + n },
        { QStringLiteral("ZCOMPANIONINCLUDEDFILESIZE"), QVariant() } };
    // The spec's values replace the made-up ones. An unknown column throws before any row of the
    // clip itself is inserted, though the folder and the media bin may already have been added.
    for (auto it = clip.values.begin(); it != clip.values.end(); ++it) {
        const auto table = clipColumnTables().find(it.key());
        if (table == clipColumnTables().end())
            throw std::invalid_argument((QStringLiteral("no clip column ") + it.key()).toStdString());
        rows[table->second][it.key()] = it.value();
    }

    // These three go first because the owner row stores their keys; the version and file rows
    // follow it because they store the owner's.
    const qint64 timecode = insert(QStringLiteral("ZTIMECODERANGE"), rows[QStringLiteral("ZTIMECODERANGE")]);
    const qint64 hash = insert(QStringLiteral("ZHASHINFO"), rows[QStringLiteral("ZHASHINFO")]);
    const qint64 user = insert(QStringLiteral("ZUSERINFO"), rows[QStringLiteral("ZUSERINFO")]);
    QVariantMap &ownerRow = rows[QStringLiteral("ZRESOURCEOWNER")];
    // The entity and the links are set after the spec's values, so a spec can't override them.
    ownerRow[QStringLiteral("Z_ENT")] = clip.audio ? kAudioClipEntity : kVideoClipEntity;
    ownerRow[QStringLiteral("ZUSERINFO")] = user;
    ownerRow[QStringLiteral("ZTIMECODERANGE")] = timecode;
    ownerRow[QStringLiteral("ZHASHINFO")] = hash;
    const qint64 ownerKey = insert(QStringLiteral("ZRESOURCEOWNER"), ownerRow);
    QVariantMap &versionRow = rows[QStringLiteral("ZVERSION")];
    versionRow[QStringLiteral("ZOWNER")] = ownerKey;
    versionRow[QStringLiteral("ZMEDIABIN")] = mediaBin;
    insert(QStringLiteral("ZVERSION"), versionRow);
    QVariantMap &fileRow = rows[QStringLiteral("ZFILERESOURCE")];
    fileRow[QStringLiteral("ZOWNER")] = ownerKey;
    insert(QStringLiteral("ZFILERESOURCE"), fileRow);
    return ownerKey;
}

// Adds a run of clips in a single transaction, which spares a commit per row. The number here
// shapes name, folder and label, while addClip makes the other values from its own count; the two
// agree only if firstNumber is one above the clips already there.
void SilverstackDb::addClips(int count, int firstNumber)
{
    begin();
    for (int i = 0; i < count; ++i) {
        const int number = firstNumber + i;
        ClipSpec clip;
        clip.name = QStringLiteral("A%1C%2_240103_R1AB.mov")
                        .arg(1 + (number - 1) / 1000, 3, 10, QLatin1Char('0'))
                        .arg(number, 5, 10, QLatin1Char('0'));
        // 500 clips to a folder: number 500 is in "Day 1" and 501 in "Day 2".
        clip.folder = QStringLiteral("Day %1").arg(1 + (number - 1) / 500);
        clip.label = number % 8;
        addClip(clip);
    }
    commit();
}

// Takes columns of any clip table in one map, sorts them by table and updates each table's row for
// this clip, all in one transaction.
void SilverstackDb::setClipValues(qint64 owner, const QVariantMap &values)
{
    // Only tells whether the clip exists; an update of a missing key would change nothing and
    // report nothing.
    const QVariantList keys = column(QStringLiteral(
        "SELECT ZRESOURCEOWNER.ZUSERINFO FROM ZRESOURCEOWNER WHERE ZRESOURCEOWNER.Z_PK = ?"), { owner });
    if (keys.isEmpty())
        throw std::invalid_argument("no such clip");
    // Every column is checked before the transaction begins, so an unknown name leaves nothing
    // half done.
    std::map<QString, QVariantMap> byTable;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto table = clipColumnTables().find(it.key());
        if (table == clipColumnTables().end())
            throw std::invalid_argument((QStringLiteral("no clip column ") + it.key()).toStdString());
        byTable[table->second][it.key()] = it.value();
    }
    begin();
    for (const auto &[table, columns] : byTable) {
        // Finds the keys to update. The owner's is the given key itself; user info, timecode and
        // hash are reached through the owner's link columns; the remaining tables point back with
        // ZOWNER, and all rows found there are updated.
        QString keySql;
        if (table == u"ZRESOURCEOWNER")
            keySql = QStringLiteral("SELECT ?");
        else if (table == u"ZUSERINFO")
            keySql = QStringLiteral("SELECT ZUSERINFO FROM ZRESOURCEOWNER WHERE Z_PK = ?");
        else if (table == u"ZTIMECODERANGE")
            keySql = QStringLiteral("SELECT ZTIMECODERANGE FROM ZRESOURCEOWNER WHERE Z_PK = ?");
        else if (table == u"ZHASHINFO")
            keySql = QStringLiteral("SELECT ZHASHINFO FROM ZRESOURCEOWNER WHERE Z_PK = ?");
        else
            keySql = QStringLiteral("SELECT Z_PK FROM %1 WHERE ZOWNER = ?").arg(table);
        for (const QVariant &key : column(keySql, { owner }))
            update(table, key.toLongLong(), columns);
    }
    commit();
}

// Names need not be unique; of several clips the one with the lowest key is returned.
qint64 SilverstackDb::clipKey(const QString &name) const
{
    const QVariantList keys = column(
        QStringLiteral("SELECT Z_PK FROM ZRESOURCEOWNER WHERE ZNAME = ? ORDER BY Z_PK"), { name });
    if (keys.isEmpty())
        throw std::invalid_argument((QStringLiteral("no clip ") + name).toStdString());
    return keys.constFirst().toLongLong();
}

// Describes a finished job unless told otherwise: created, started one second later and finished
// 120 seconds after that, as ZTIMEELAPSED says. The given values are applied last and may replace
// anything, Z_ENT included.
qint64 SilverstackDb::addJob(const QString &publicUid, const QVariantMap &values, int entity)
{
    QVariantMap row = { { QStringLiteral("Z_ENT"), entity },
        { QStringLiteral("ZNAME"), QStringLiteral("Copy to RAID") },
        { QStringLiteral("ZPUBLICUID"), publicUid }, { QStringLiteral("ZPROGRESS"), 1.0 },
        { QStringLiteral("ZTIMEELAPSED"), 120.0 }, { QStringLiteral("ZCREATIONDATE"), kUpdateStart },
        { QStringLiteral("ZSTARTDATE"), kUpdateStart + 1.0 },
        { QStringLiteral("ZFINISHDATE"), kUpdateStart + 121.0 },
        { QStringLiteral("ZSTATEIDENTIFIER"), QStringLiteral("com.pomfort.workState.finished") },
        { QStringLiteral("ZREADFLAG"), 0 } };
    for (auto it = values.begin(); it != values.end(); ++it)
        row[it.key()] = it.value();
    return insert(QStringLiteral("ZACTIVITYJOB"), row);
}

// Changes every job with this identifier; if there is none, nothing happens and nothing is thrown.
void SilverstackDb::setJobValues(const QString &publicUid, const QVariantMap &values)
{
    for (const QVariant &key :
        column(QStringLiteral("SELECT Z_PK FROM ZACTIVITYJOB WHERE ZPUBLICUID = ?"), { publicUid }))
        update(QStringLiteral("ZACTIVITYJOB"), key.toLongLong(), values);
}

void SilverstackDb::setProjectValues(const QVariantMap &values)
{
    QVariantMap production = values;
    if (production.contains(QStringLiteral("ZNAME"))) {
        // The project's name is stored in its folder row. Taking it out of the map matters,
        // because ZPRODUCTIONINFO has no such column and its update would fail.
        const QVariant name = production.take(QStringLiteral("ZNAME"));
        for (const QVariant &key : column(QStringLiteral("SELECT ZFOLDER FROM ZPROJECTINFO")))
            update(QStringLiteral("ZFOLDER"), key.toLongLong(), { { QStringLiteral("ZNAME"), name } });
    }
    // Both updates start from ZPROJECTINFO, so in a database without that row this method changes
    // nothing.
    for (const QVariant &key : column(QStringLiteral("SELECT ZPRODUCTIONINFO FROM ZPROJECTINFO")))
        update(QStringLiteral("ZPRODUCTIONINFO"), key.toLongLong(), production);
}

// Removes only the linking row; the folders and the production row stay.
void SilverstackDb::removeProjectRow()
{
    exec(QStringLiteral("DELETE FROM ZPROJECTINFO"));
}

// Starts a thread that changes perRound clips after each interval until stopped, over a connection
// of its own.
ChangingWriter::ChangingWriter(QString path, std::chrono::milliseconds interval, int perRound)
{
    thread_ = std::thread([this, path = std::move(path), interval, perRound] {
        sqlite3 *db = openWriting(path, false);
        auto cache = std::make_unique<StatementCache>();
        const auto run = [&](const QString &sql, const QVariantList &params) {
            return test_support::run(db, *cache, sql, params);
        };
        // Counted once, so clips added later aren't touched. The rounds assume that the keys run
        // from 1 to this count.
        const qint64 clips
            = run(QStringLiteral("SELECT COUNT(*) FROM ZRESOURCEOWNER"), {}).value(0).toLongLong();
        qint64 next = 0;
        while (!stop_.load()) {
            std::this_thread::sleep_for(interval);
            // Looks again after the sleep, so a stop during it starts no new round. Without clips
            // the remainder below would divide by zero.
            if (stop_.load() || clips == 0)
                break;
            const int round = rounds_.load() + 1;
            // Both tables change in one transaction, so a reader sees a round as a whole or not at
            // all.
            run(QStringLiteral("BEGIN"), {});
            // next runs on across rounds and wraps at the end: with 5 clips and 3 per round the
            // first round changes keys 1, 2, 3 and the second 4, 5, 1.
            for (int i = 0; i < perRound; ++i, ++next) {
                const qint64 key = 1 + next % clips;
                run(
                    QStringLiteral("UPDATE ZRESOURCEOWNER SET ZUPDATEDAT = ZUPDATEDAT + 1000000 "
                                   "WHERE Z_PK = ?"),
                    { key });
                run(
                    QStringLiteral("UPDATE ZUSERINFO SET ZRATING = ? WHERE Z_PK = "
                                   "(SELECT ZUSERINFO FROM ZRESOURCEOWNER WHERE Z_PK = ?)"),
                    { round % 6, key });
            }
            run(QStringLiteral("COMMIT"), {});
            // Stored only after the commit, so whoever reads the count can rely on that many
            // rounds being in the database.
            rounds_.store(round);
        }
        close(db, cache);
    });
}

ChangingWriter::~ChangingWriter()
{
    stop();
}

// Lets a round in progress finish, so it may take an interval and a round to return. Calling it
// again is fine, as the thread is no longer joinable.
void ChangingWriter::stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

// Runs the change on a thread and returns once its commit is waiting in the sync of the
// write-ahead log. The change must commit by itself and the database must be in WAL mode,
// otherwise this throws.
HeldCommit::HeldCommit(QString path, std::function<void(SilverstackDb &)> change)
    : hold_(std::make_shared<Hold>())
{
    held_sync::registerOnce();
    {
        const std::lock_guard lock(held_sync::holdMutex);
        if (held_sync::armed)
            throw std::logic_error("another commit is held");
        // Armed before the thread starts, so that the change can't reach its sync unnoticed.
        held_sync::armed = hold_.get();
    }
    // The thread holds its own shared_ptr to the Hold and doesn't capture this.
    thread_ = std::thread([hold = hold_, path = std::move(path), change = std::move(change)] {
        try {
            SilverstackDb db = SilverstackDb::open(path, held_sync::kName);
            // With synchronous=NORMAL SQLite doesn't sync the log on a commit, and there would be
            // nothing to stop at.
            db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            change(db);
        } catch (...) {
            // An exception must not leave the thread function; it is kept here and thrown again by
            // release().
            hold->error = std::current_exception();
        }
        {
            const std::lock_guard lock(held_sync::holdMutex);
            // If the change never reached a sync the hold is still armed and would catch somebody
            // else's. The comparison leaves a different HeldCommit's hold alone.
            if (held_sync::armed == hold.get())
                held_sync::armed = nullptr;
        }
        const std::lock_guard lock(hold->mutex);
        hold->done = true;
        hold->changed.notify_all();
    });
    bool held = false;
    {
        std::unique_lock lock(hold_->mutex);
        // Waits for done as well as held, so a change that fails or never syncs is noticed at once
        // rather than after 30 seconds.
        if (!hold_->changed.wait_for(
                lock, std::chrono::seconds(30), [this] { return hold_->held || hold_->done; })) {
            // release() locks this same mutex, which is not recursive, so it has to be free by
            // then.
            lock.unlock();
            {
                const std::lock_guard disarming(held_sync::holdMutex);
                if (held_sync::armed == hold_.get())
                    held_sync::armed = nullptr;
            }
            // The destructor doesn't run when the constructor throws, and destroying a joinable
            // std::thread ends the program, so the thread is joined first. If the change itself
            // threw, that exception leaves from here instead of the one below.
            release();
            throw std::runtime_error("the commit did not reach its sync of the write-ahead log");
        }
        held = hold_->held;
    }
    // The writer finished without waiting. release() throws the change's own error if there was
    // one; the message below is left for a change that ended normally.
    if (!held) {
        release();
        throw std::logic_error("the change committed without syncing the write-ahead log");
    }
}

HeldCommit::~HeldCommit()
{
    // A destructor must not throw, so an error of the change is dropped here. Call release()
    // directly to get it.
    try {
        release();
    } catch (...) {
    }
}

// Lets the commit finish and returns when the writer's connection is closed as well. Later calls
// do nothing, since the thread has been joined.
void HeldCommit::release()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(hold_->mutex);
        hold_->released = true;
        hold_->changed.notify_all();
    }
    thread_.join();
    // Read after the join, which makes the writer's assignment visible without the mutex.
    if (hold_->error)
        std::rethrow_exception(std::exchange(hold_->error, nullptr));
}

SilverstackHome::SilverstackHome(QString home)
    : home_(std::move(home))
{
}

QString SilverstackHome::root() const
{
    return home_ + QStringLiteral("/Library/Application Support/Pomfort");
}

// Also succeeds if the folder exists already.
void SilverstackHome::makeRoot() const
{
    if (!QDir().mkpath(root()))
        throw std::runtime_error("cannot make the support folder");
}

// Only builds the path and creates nothing: id "7" gives a folder named Project-7 inside the given
// support folder.
QString SilverstackHome::projectFolder(const QString &supportFolder, const QString &id) const
{
    return root() + QLatin1Char('/') + supportFolder + QStringLiteral("/Project-") + id;
}

SilverstackDb SilverstackHome::createProject(const QString &supportFolder, const QString &id,
    const GeneratorOptions &options, const QString &file) const
{
    const QString folder = projectFolder(supportFolder, id);
    // Making the thumbnail folder makes the project folder on the way. It has to exist before the
    // database is created, as SQLite makes files but no folders.
    if (!QDir().mkpath(folder + QStringLiteral("/Thumbnails")))
        throw std::runtime_error("cannot make the project folder");
    return SilverstackDb::create(folder + QLatin1Char('/') + file, options);
}

// The lock is a folder beside the database, named after it with .pslock added. Locking twice
// succeeds, and one unlock() removes it.
void SilverstackHome::lock(const QString &dbPath)
{
    if (!QDir().mkpath(dbPath + QStringLiteral(".pslock")))
        throw std::runtime_error("cannot make the lock folder");
}

void SilverstackHome::unlock(const QString &dbPath)
{
    QDir(dbPath + QStringLiteral(".pslock")).removeRecursively();
}

// Opening the file for writing is enough to create the empty marker. It lies in the database's
// folder and so stands for the whole project, not for one file.
void SilverstackHome::trash(const QString &dbPath)
{
    QFile marker(QFileInfo(dbPath).dir().filePath(QStringLiteral("_TRASH_PROJECT")));
    if (!marker.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the trash marker");
}

// Writes a small single-coloured image named after the uid and returns its path; an existing one
// is overwritten. If the folder couldn't be made, the save fails and throws.
QString SilverstackHome::addThumbnail(const QString &dbPath, const QString &uid)
{
    const QString folder = QFileInfo(dbPath).dir().filePath(QStringLiteral("Thumbnails"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + uid + QStringLiteral(".jpg");
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    if (!image.save(path, "JPG"))
        throw std::runtime_error("cannot write the thumbnail");
    return path;
}

} // namespace kestrane::test_support
