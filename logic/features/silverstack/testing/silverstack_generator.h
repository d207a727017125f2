#pragma once
// Silverstack project databases and project folders made up for tests and benchmarks.
//
// The databases hold the tables and columns that the finder, the loader and the reader read, in
// the layout of a Core Data store (Z_PK keys, Z_ENT entity numbers named in Z_PRIMARYKEY, macOS
// time stamps in TIMESTAMP columns), nothing else of Silverstack's own. A home folder holds the
// support folders, the project folders with their databases, lock folders, trash markers and
// thumbnails:
//
//     SilverstackHome home(temporaryDir.path());
//     SilverstackDb db = home.createProject(u"Silverstack8"_qs, u"4711"_qs);
//     db.addClips(50'000);
//     db.addClip({.name = u"A001C002.mov"_qs, .label = QVariant()});   // a null label
//     home.lock(db.path());
//
// SilverstackDb keeps a writing connection open, in WAL mode by default, so that a "-wal" file
// lies beside the database as long as it lives, as it does while Silverstack has a project open.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

struct sqlite3;

namespace kestrane::test_support
{

class StatementCache;

// The entity numbers of Z_PRIMARYKEY.
inline constexpr int kVideoClipEntity = 1;
inline constexpr int kAudioClipEntity = 2;
inline constexpr int kCopyJobEntity = 3;
inline constexpr int kTranscodeJobEntity = 4;
// ZFOLDERTYPE of the top folder ("Library").
inline constexpr int kTopFolderType = 20014;
inline constexpr int kBinFolderType = 20001;

enum class TranscodingColumn {
    TranscodedFromVideoVersion, // ZVERSION.ZTRANSCODEDFROMVIDEOVERSION (newer databases)
    UsedAsTargetByTranscodingInfo, // ZVERSION.ZUSEDASTARGETBYTRANSCODINGINFO (older ones)
    None,
};

struct GeneratorOptions {
    // ZTAGS, ZCUSTOM1..3 (ZUSERINFO), ZFOCALLENGTH, ZFOCUSDISTANCE, ZNDFILTER, ZDISTANCETOOBJECT
    // (ZRESOURCEOWNER).
    bool optionalColumns = true;
    TranscodingColumn transcoding = TranscodingColumn::TranscodedFromVideoVersion;
    bool wal = true;
    // The project's information row (with its folder and production rows).
    bool projectRow = true;
    QVariant publicUid = QStringLiteral("PUB-1"); // null: none
    QString projectName = QStringLiteral("Feature");
    QString production = QStringLiteral("Studio");
    double creationDate = 700'000'000.0; // seconds since 2001-01-01 UTC
};

// One clip: a resource owner (entity VideoClip unless audio), its version in a media bin, its file
// resource, user information, time-code range and hash rows. Values that are left unset are
// made up from the clip's number; `values` sets any column of the clip's rows by its name
// (ZLABEL, ZDURATION, ZTAGS, ZUPDATEDAT, ...; ZUPDATEDAT goes to the resource owner), a null
// QVariant writes NULL.
struct ClipSpec {
    QString name; // empty: "A001C<number>_<date>.mov"
    QString folder = QStringLiteral("Day 1"); // the bin's folder path below "Library"
    QVariant label = 0; // ZUSERINFO.ZLABEL
    bool audio = false; // entity AudioClip: not a video clip
    bool transcodedCopy = false; // a copy made by transcoding another clip
    QVariantMap values;
};

class SilverstackDb
{
public:
    // Creates the database file at path (its folder must exist) with the tables and the project
    // rows.
    static SilverstackDb create(const QString &path, const GeneratorOptions &options = {});
    // Opens an existing generated database for writing; vfs names the SQLite VFS (the default
    // one when null).
    static SilverstackDb open(const QString &path, const char *vfs = nullptr);

    SilverstackDb(SilverstackDb &&other) noexcept;
    SilverstackDb &operator=(SilverstackDb &&other) noexcept;
    ~SilverstackDb();

    const QString &path() const { return path_; }
    const GeneratorOptions &options() const { return options_; }

    // The folder of that path below "Library" ("Day 1/Cam A"), made with its parents when missing.
    qint64 folder(const QString &path);
    // Adds a clip; returns its resource owner's key.
    qint64 addClip(const ClipSpec &clip);
    // Adds count clips "A001C00001_….mov" … spread over folders of 500 clips ("Day 1", ...), in
    // one transaction.
    void addClips(int count, int firstNumber = 1);
    // Sets columns of a clip's rows by the clip's resource owner key, as ClipSpec::values.
    void setClipValues(qint64 owner, const QVariantMap &values);
    // The resource owner key of the first clip of that name.
    qint64 clipKey(const QString &name) const;

    // One activity job; `values` overrides ZNAME, ZPROGRESS, ZTIMEELAPSED, ZCREATIONDATE,
    // ZSTARTDATE, ZFINISHDATE, ZSTATEIDENTIFIER, ZREADFLAG.
    qint64 addJob(const QString &publicUid, const QVariantMap &values = {},
        int entity = kCopyJobEntity);
    void setJobValues(const QString &publicUid, const QVariantMap &values);

    // Changes the project's information (ZPRODUCTIONINFO columns; ZNAME: the project's folder).
    void setProjectValues(const QVariantMap &values);
    void removeProjectRow();

    // One statement with bound values.
    void exec(const QString &sql, const QVariantList &params = {});
    // The first column of each row.
    QVariantList column(const QString &sql, const QVariantList &params = {}) const;

private:
    SilverstackDb(sqlite3 *db, QString path, GeneratorOptions options);
    void createTables();
    void createProjectRows();
    qint64 insert(const QString &table, const QVariantMap &values);
    void update(const QString &table, qint64 key, const QVariantMap &values);
    void begin();
    void commit();

    sqlite3 *db_ = nullptr;
    std::unique_ptr<StatementCache> statements_;
    QString path_;
    GeneratorOptions options_;
    qint64 libraryKey_ = 0;
    qint64 clipCount_ = 0;
};

// Changes clips of a database on a thread of its own while it runs: every interval it moves the
// update time of `perRound` clips forward and sets their rating (a new value each round), each
// round in one transaction.
class ChangingWriter
{
public:
    ChangingWriter(QString path, std::chrono::milliseconds interval, int perRound = 10);
    ~ChangingWriter(); // stops and joins
    void stop();
    int rounds() const { return rounds_.load(); }

private:
    std::atomic<bool> stop_ { false };
    std::atomic<int> rounds_ { 0 };
    std::thread thread_;
};

// One transaction of a writer, held half-way through its commit, where a writer stands while it
// syncs the write-ahead log: the transaction's pages are in the "-wal" file, whose status time
// has changed, but readers see the change only after release(). The change runs on a thread of
// its own over a connection of its own to the database (synchronous=FULL, through a VFS that
// waits in the first sync of the "-wal" file); one commit at a time is held in a process.
//
//     HeldCommit commit(db.path(), [key](SilverstackDb &writer) {
//         writer.setClipValues(key, {{u"ZRATING"_qs, 5}});
//     });
//     ...                 // the log's time is new, its rows are not readable yet
//     commit.release();   // now they are; the log's time stays as it was
class HeldCommit
{
public:
    // Returns once the commit is held; throws what change threw before, or when it committed
    // without syncing the log.
    HeldCommit(QString path, std::function<void(SilverstackDb &)> change);
    ~HeldCommit(); // releases and joins
    HeldCommit(const HeldCommit &) = delete;
    HeldCommit &operator=(const HeldCommit &) = delete;
    // Lets the commit end; returns once readers see the change (throws what change threw).
    void release();

    struct Hold;

private:
    std::shared_ptr<Hold> hold_;
    std::thread thread_;
};

// A home folder with Silverstack's support folder "Library/Application Support/Pomfort" below it.
class SilverstackHome
{
public:
    explicit SilverstackHome(QString home);

    const QString &home() const { return home_; }
    QString root() const; // home + "/Library/Application Support/Pomfort"
    // Makes the Pomfort folder (and nothing in it).
    void makeRoot() const;
    // root + "/" + supportFolder + "/Project-" + id
    QString projectFolder(const QString &supportFolder, const QString &id) const;
    // A project folder with a database "<file>" in it, a "Thumbnails" folder and the database's
    // "-wal" file.
    SilverstackDb createProject(const QString &supportFolder, const QString &id,
        const GeneratorOptions &options = {},
        const QString &file = QStringLiteral("Project.psdb")) const;

    // The lock folder dbPath + ".pslock" (Silverstack has the project open).
    static void lock(const QString &dbPath);
    static void unlock(const QString &dbPath);
    // The marker "_TRASH_PROJECT" in the database's folder.
    static void trash(const QString &dbPath);
    // A small JPEG "Thumbnails/<uid>.jpg" beside the database.
    static QString addThumbnail(const QString &dbPath, const QString &uid);

private:
    QString home_;
};

// The uid the generator gives the clip of that number.
QString generatedUid(qint64 number);

} // namespace kestrane::test_support
