/*
 * Watches an open Silverstack project database and publishes its clips, clip names, jobs and
 * project information as streams. A timer polls the change time of the write-ahead log; each time
 * passed on makes the listening streams run their query again, and results equal to the previous
 * one are held back. The streams, the connection and the cached results live in one State, which
 * running queries hold strongly and the stream callbacks weakly. The constructor returns while the
 * database is still opening, and the phase in State decides whether a read gets the connection or
 * an error.
 */
#include "features/silverstack/silverstack_project_db.h"

#include "async/tasks.h"
#include "features/silverstack/time_stamp.h"
#include "files/folder_watcher.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/short_duration.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace kestrane::silverstack
{
namespace
{

using ChangeTime = std::optional<qint64>;

logging::Logger &silverstackProjectDbLog()
{
    return utils::logger(utils::kSilverstackRepositoryLogger);
}

// The column of the clip query that says whether clips of other folders share the row's name.
const QString kCollisionColumn = QStringLiteral("k_collision");

// How many rows of the clip query are translated together.
constexpr qsizetype kClipChunkRows = 2000;

// The path of every library folder: the top folder's name, then the names below it.
const char kFolderPaths[]
    = "WITH RECURSIVE folderpath(fp_key, fp_path, fp_depth) AS ("
      "SELECT Z_PK, ZNAME, 0 FROM ZFOLDER WHERE ZFOLDERTYPE = 20014 "
      "UNION ALL "
      "SELECT ZFOLDER.Z_PK, fp_path || '/' || ZFOLDER.ZNAME, fp_depth + 1 "
      "FROM ZFOLDER INNER JOIN folderpath ON ZFOLDER.ZPARENT = fp_key WHERE fp_depth < 64) ";

// The folders whose clips are not synced. "_" and "%" of the folder names are escaped: a plain
// "_" in LIKE would stand for any character and leave out folders such as "Signorelli".
const char kExcludedFolders[] = "AND librarypath NOT LIKE 'Library/\\_exclude\\_%' ESCAPE '\\' "
                                "AND librarypath NOT LIKE 'Library/\\_ignore\\_%' ESCAPE '\\' "
                                "AND librarypath NOT LIKE 'Library/Transcoded Clips%' ";

// `fp_path` belongs to the parent folder, so a folder "Day 1" directly below "Library" gives
// "Library/Day 1/". The exclusion patterns above are matched against this text.
const char kLibraryPath[] = "fp_path || '/' || ZFOLDER.ZNAME || '/'";

// The hash table is joined with LEFT JOIN so that clips without hashes still appear; a clip that
// lacks a row in one of the other tables drops out. An owner with several file resources yields
// several rows, which the ranking in `clipQuery` reduces to one.
const char kClipJoins[]
    = "FROM ZVERSION "
      "INNER JOIN ZRESOURCEOWNER ON ZVERSION.ZOWNER = ZRESOURCEOWNER.Z_PK "
      "INNER JOIN Z_PRIMARYKEY ON ZRESOURCEOWNER.Z_ENT = Z_PRIMARYKEY.Z_ENT "
      "INNER JOIN ZFILERESOURCE ON ZRESOURCEOWNER.Z_PK = ZFILERESOURCE.ZOWNER "
      "INNER JOIN ZUSERINFO ON ZRESOURCEOWNER.ZUSERINFO = ZUSERINFO.Z_PK "
      "INNER JOIN ZTIMECODERANGE ON ZRESOURCEOWNER.ZTIMECODERANGE = ZTIMECODERANGE.Z_PK "
      "LEFT JOIN ZHASHINFO ON ZRESOURCEOWNER.ZHASHINFO = ZHASHINFO.Z_PK "
      "INNER JOIN ZMEDIABININFO ON ZVERSION.ZMEDIABIN = ZMEDIABININFO.Z_PK "
      "INNER JOIN ZFOLDER ON ZMEDIABININFO.ZFOLDER = ZFOLDER.Z_PK "
      "INNER JOIN folderpath ON ZFOLDER.ZPARENT = fp_key ";

// Leaves out the file, user info, timecode and hash tables of kClipJoins, so a clip without rows
// there still has its name listed.
const char kNameJoins[] = "FROM ZVERSION "
                          "INNER JOIN ZRESOURCEOWNER ON ZVERSION.ZOWNER = ZRESOURCEOWNER.Z_PK "
                          "INNER JOIN Z_PRIMARYKEY ON ZRESOURCEOWNER.Z_ENT = Z_PRIMARYKEY.Z_ENT "
                          "INNER JOIN ZMEDIABININFO ON ZVERSION.ZMEDIABIN = ZMEDIABININFO.Z_PK "
                          "INNER JOIN ZFOLDER ON ZMEDIABININFO.ZFOLDER = ZFOLDER.Z_PK "
                          "INNER JOIN folderpath ON ZFOLDER.ZPARENT = fp_key ";

// `source` is the SQL expression that is read and `name` its alias in the result, which is also
// the key of the value in a row.
struct Column {
    const char *name;
    const char *source;
};

const Column kLeadingColumns[] = {
    { "name", "ZRESOURCEOWNER.ZNAME" },
    { "uid", "ZRESOURCEOWNER.ZUID" },
    { "reelname", "ZREELNAME" },
    { "camera", "ZCAMERA" },
    { "scene", "TRIM(ZSCENE)" },
    { "shot", "TRIM(ZSHOT)" },
    { "take", "TRIM(ZTAKE)" },
    { "circled", "ZFLAG" },
    { "label", "ZLABEL" },
    { "ratingImported", "ZRATING" },
    { "duration", "ZDURATION" },
    { "xxhash64", "ZXXHASH64" },
    { "md5", "ZMD5" },
    { "sha1", "ZSHA1" },
    { "filesize", "IFNULL(ZCOMPANIONINCLUDEDFILESIZE, ZFILESIZE)" },
    { "whitepointccshift", "ZWHITEPOINTCCSHIFT" },
    { "whitepointkelvin", "ZWHITEPOINTKELVIN" },
    { "shootingdate", "ZSHOOTINGDATE" },
    { "asa", "ZASA" },
    { "exposure", "ZEXPOSURE" },
    { "filter", "ZFILTER" },
    { "lookname", "ZLOOKNAME" },
    { "shutter", "ZSHUTTER" },
    { "lens", "ZLENS" },
    { "tstop", "ZTSTOP" },
    { "fstop", "ZFSTOP" },
    { "rawpixelwidth", "ZRAWPIXELWIDTH" },
    { "rawpixelheight", "ZRAWPIXELHEIGHT" },
    { "rawcroporiginx", "ZRAWCROPORIGINX" },
    { "rawcroporiginy", "ZRAWCROPORIGINY" },
    { "pixelwidth", "ZPIXELWIDTH" },
    { "pixelheight", "ZPIXELHEIGHT" },
};

// Selected when the database has them (source: the column itself).
const Column kOptionalColumns[] = {
    { "tags", "ZTAGS" },
    { "custom1", "ZCUSTOM1" },
    { "custom2", "ZCUSTOM2" },
    { "custom3", "ZCUSTOM3" },
    { "focallength", "ZFOCALLENGTH" },
    { "focusdistance", "ZFOCUSDISTANCE" },
    { "ndfilter", "ZNDFILTER" },
    { "distancetoobject", "ZDISTANCETOOBJECT" },
};

// With several arguments SQLite's MAX compares values within a row, so `updatedAt` is the latest
// of the three times. It is null as soon as one of them is null, and such a row then fails the
// `updatedAt > ?` test.
const Column kTrailingColumns[] = {
    { "description", "TRIM(ZCOMMENT)" },
    { "startframe", "ZSTARTFRAME" },
    { "fps", "ZTIMECODERANGE.ZFPS" },
    { "dropflag", "ZTIMECODERANGE.ZDROPFLAG" },
    { "sensorFps", "ZSENSORFPS" },
    { "inpoint", "ZINPOINT" },
    { "outpointinclusive", "ZOUTPOINTINCLUSIVE" },
    { "thumbnailversion", "ZTHUMBNAILVERSION" },
    { "thumbnailindex", "ZTHUMBNAILINDEX" },
    { "updatedAt", "MAX(ZFOLDER.ZUPDATEDAT, ZUSERINFO.ZUPDATEDAT, ZRESOURCEOWNER.ZUPDATEDAT)" },
    { "librarypath", kLibraryPath },
};

// The parameter is a limit in the same seconds as the stored dates. A job without a creation date
// never passes the comparison.
const char kJobQuery[]
    = "SELECT Z_NAME AS type, ZNAME AS name, ZPUBLICUID AS publicuid, ZPROGRESS AS progress, "
      "ZTIMEELAPSED AS timeelapsed, ZCREATIONDATE AS creationdate, ZSTARTDATE AS startdate, "
      "ZFINISHDATE AS finishdate, ZSTATEIDENTIFIER AS stateidentifier, ZREADFLAG AS readflag "
      "FROM ZACTIVITYJOB INNER JOIN Z_PRIMARYKEY ON ZACTIVITYJOB.Z_ENT = Z_PRIMARYKEY.Z_ENT "
      "WHERE creationdate > ?";

// The LEFT JOIN keeps the project row when no production row belongs to it; the columns of that
// table are then null.
const char kProjectInfoQuery[]
    = "SELECT ZNAME AS name, ZPRODUCTION AS client, ZDIRECTOR AS director, "
      "ZCINEMATOGRAPHER AS cinematographer, ZCAMERAASSISTANT AS cameraassistent, "
      "ZDIGITALIMAGETECHNICIAN AS digitalimagetechnician, ZDATAWRANGLER AS datawrangler, "
      "ZLOCATION AS location "
      "FROM ZPROJECTINFO INNER JOIN ZFOLDER ON ZPROJECTINFO.ZFOLDER = ZFOLDER.Z_PK "
      "LEFT JOIN ZPRODUCTIONINFO ON ZPROJECTINFO.ZPRODUCTIONINFO = ZPRODUCTIONINFO.Z_PK";

const QString kStarted = QStringLiteral("com.pomfort.workState.started");

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Covers the numeric types the comparisons and the job fields work with. Booleans and numeric text
// do not count as numbers.
bool isNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double || id == QMetaType::Int;
}

bool isList(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

bool equalDocuments(const ClipDocuments &a, const ClipDocuments &b)
{
    // With equal sizes, finding each key of `a` in `b` also proves that `b` has no further key, so
    // one direction is enough. The same holds for the map comparison below.
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.find(it.key());
        if (other == b.end() || !deepEqualsUnordered(it.value(), other.value()))
            return false;
    }
    return true;
}

// The warnings about the clips that share their name with clips of other folders.
QStringList collisionWarnings(const sqlite::Rows &rows)
{
    QStringList warnings;
    // The query has already reduced the rows to one per name, so a name is reported once however
    // many clips share it.
    for (const sqlite::Row &row : rows) {
        if (row.value(kCollisionColumn).toLongLong() != 0)
            warnings.append(QStringLiteral("Clips named %1 lie in several library folders; "
                                           "reading the one in %2, updated last")
                                .arg(row.value(QStringLiteral("name")).toString(),
                                    row.value(QStringLiteral("librarypath")).toString()));
    }
    return warnings;
}

// The clip query's rows on their way to documents: translated chunk by chunk while the statement
// still steps; the warnings are logged once the query has run, the collisions first.
struct ClipRead {
    explicit ClipRead(std::shared_ptr<NonNumberWarnings> warnings)
        : translation(QSet<QString> { kCollisionColumn }, std::move(warnings))
    {
    }
    ClipTranslation translation;
    QStringList collisions;
};

} // namespace

bool deepEqualsUnordered(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.find(it.key());
        if (other == b.end() || !deepEqualsUnordered(it.value(), other.value()))
            return false;
    }
    return true;
}

// Compares by content across the forms a value may arrive in: nulls of different types are equal,
// lists ignore order, and numbers of different types compare by value. What no rule covers must
// match in both type and value.
bool deepEqualsUnordered(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (ta == QMetaType::QVariantMap && tb == QMetaType::QVariantMap)
        return deepEqualsUnordered(a.toMap(), b.toMap());
    if (isList(a) && isList(b)) {
        const QVariantList left = a.toList();
        QVariantList right = b.toList();
        if (left.size() != right.size())
            return false;
        // Each item uses up its match, so repeated items must occur equally often. For [1, 1, 2]
        // and [1, 2, 2] the first 1 removes the 1 on the right, the second finds none, and the
        // lists differ.
        for (const QVariant &item : left) {
            const auto match
                = std::find_if(right.begin(), right.end(), [&item](const QVariant &candidate) {
                      return deepEqualsUnordered(item, candidate);
                  });
            if (match == right.end())
                return false;
            right.erase(match);
        }
        return true;
    }
    // Makes the integer 25 equal to the real 25.0, so a number that merely changes its storage
    // type does not count as a change.
    if (isNumber(a) && isNumber(b) && ta != tb)
        return a.toDouble() == b.toDouble();
    return ta == tb && a == b;
}

// All that the streams and coroutines share, kept apart from SilverstackProjectDb so that a query
// still running can outlive it. State owns the streams, so their callbacks hold it weakly; a
// strong reference there would form a cycle and keep it alive. No lock guards the fields, so work
// handed to other threads must carry its own data, as ClipRead does.
struct SilverstackProjectDb::State {
    enum class Phase { Opening, Open, Failed, Closed };

    explicit State(SilverstackProject p)
        : project(std::move(p))
    {
    }

    // Must stay declared before `nonNumbers`, whose initializer reads the project's name.
    SilverstackProject project;
    // Numeric columns that hold other values are reported once for the project.
    std::shared_ptr<NonNumberWarnings> nonNumbers
        = std::make_shared<NonNumberWarnings>(project.name);
    Options options;
    async::Clock *clock = nullptr;
    Phase phase = Phase::Opening;
    // Set together with Phase::Failed and rethrown to later reads.
    std::exception_ptr openError;
    sqlite::Database db;
    // The clip query returns clips updated after this time, in the seconds the database stores.
    double lastUpdate = 0;
    int queries = 0;
    QString clipStatement;

    // Worked out at their first use.
    std::optional<QSet<QString>> columns;
    // Set in the same step as `columns`; the query builders dereference both without a check.
    std::optional<QString> transcodedClipsFilter;
    std::optional<QStringList> additionalColumns;
    std::optional<utils::DateTime> jobLimit;
    // Holds a usable value only once limit() has run.
    double jobLimitMacOs = 0;

    // The last result passed on for each stream, and empty until there is one. New results are
    // compared with it.
    std::optional<ClipDocuments> clips;
    std::optional<QStringList> clipNames;
    std::optional<SilverstackJobs> jobs;

    async::Stream<ChangeTime> changes;
    async::Stream<ClipDocuments> clipsStream;
    async::Stream<QStringList> clipNamesStream;
    async::Stream<SilverstackJobs> jobsStream;
    async::Stream<QVariantMap> projectInfoStream;

    // Hands out the connection and counts one query for the caller, so a reader adds to `queries`
    // only for what it runs beyond its first. In the other phases it throws: an opening or closed
    // database gives its own message, a failed one the error that stopped the opening.
    sqlite::Database database()
    {
        switch (phase) {
        case Phase::Open:
            ++queries;
            return db;
        case Phase::Opening:
            throw std::runtime_error(
                "The database " + project.dbPath().toStdString() + " is not open yet");
        case Phase::Failed:
            std::rethrow_exception(openError);
        case Phase::Closed:
            break;
        }
        throw std::runtime_error("The database " + project.dbPath().toStdString() + " is closed");
    }

    // Works out the limit at the first call and keeps it, so the window does not move while the
    // object lives. 604,800 seconds are seven days: a first call on the 10th at noon gives the 3rd
    // at noon. The limit in database seconds is set in the same step so that the two agree.
    const utils::DateTime &limit()
    {
        if (!jobLimit) {
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                clock->now().time_since_epoch());
            jobLimit = utils::DateTime::fromMicrosecondsSinceEpoch(
                now.count() - qint64(604'800) * 1'000'000, true);
            jobLimitMacOs = getMacOsTimestampFromIsoString(jobLimit->toIso8601String());
        }
        return *jobLimit;
    }

    // Finds out which columns this database has, since the optional ones and the transcoding
    // columns are not in every database. The result is kept, so later reads return at the first
    // test. `s` is taken by value to keep State alive across the awaits.
    static QCoro::Task<> discoverColumns(std::shared_ptr<State> s, sqlite::Database db)
    {
        if (s->columns)
            co_return;
        QSet<QString> names;
        for (const char *table : { "ZVERSION", "ZUSERINFO", "ZRESOURCEOWNER" }) {
            auto reading
                = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
            const sqlite::Rows rows = co_await reading;
            // database() counted a query for the caller; these three table reads are counted here.
            ++s->queries;
            for (const sqlite::Row &row : rows)
                names.insert(row.value(QStringLiteral("name")).toString());
        }
        // Tested again because the clip and the name read may both have passed the first test
        // before either finished. From here on nothing suspends, so a reader that sees `columns`
        // set finds the filter set as well.
        if (s->columns)
            co_return;
        s->columns = names;
        // The first column wins when both exist. With neither, the filter stays empty and adds no
        // condition, but it must still be set for the query builders.
        if (names.contains(QStringLiteral("ZTRANSCODEDFROMVIDEOVERSION")))
            s->transcodedClipsFilter = QStringLiteral("AND ZTRANSCODEDFROMVIDEOVERSION ISNULL ");
        else if (names.contains(QStringLiteral("ZUSEDASTARGETBYTRANSCODINGINFO")))
            s->transcodedClipsFilter = QStringLiteral("AND ZUSEDASTARGETBYTRANSCODINGINFO ISNULL ");
        else
            s->transcodedClipsFilter = QString();
        QStringList additional;
        for (const Column &column : kOptionalColumns)
            if (names.contains(QLatin1String(column.source)))
                additional.append(
                    QStringLiteral("%1 AS %2")
                        .arg(QLatin1String(column.source), QLatin1String(column.name)));
        s->additionalColumns = additional;
    }

    // Builds the statement that yields one row per clip name. discoverColumns must have finished
    // first, because `columns` and the filter are dereferenced here.
    QString clipQuery() const
    {
        QStringList selected;
        QStringList names;
        // Fills both lists in step: `selected` feeds the inner query with expressions and aliases,
        // `names` the outer one with the aliases alone. The key columns k_owner, k_version and
        // k_file therefore serve the ranking and stay out of the result.
        const auto add = [&](const Column &column) {
            selected.append(QStringLiteral("%1 AS %2")
                                .arg(QLatin1String(column.source), QLatin1String(column.name)));
            names.append(QLatin1String(column.name));
        };
        for (const Column &column : kLeadingColumns)
            add(column);
        for (const Column &column : kOptionalColumns)
            if (columns->contains(QLatin1String(column.source)))
                add(column);
        for (const Column &column : kTrailingColumns)
            add(column);
        names.append(kCollisionColumn);
        // The leading comma continues the WITH clause that kFolderPaths opens. Within a name the
        // latest `updatedAt` ranks first, and ties go to the higher keys, so the same data always
        // picks the same row. Owners 7 and 9 under one name give MIN 7 <> MAX 9, a collision; two
        // files of owner 7 give 7 <> 7, none. Rows at or before the bound time are gone before the
        // ranking, so they neither win nor count as collisions.
        return QLatin1String(kFolderPaths) + QStringLiteral(", candidates AS (SELECT DISTINCT ")
            + selected.join(QStringLiteral(", "))
            + QStringLiteral(", ZRESOURCEOWNER.Z_PK AS k_owner, ZVERSION.Z_PK AS k_version, "
                             "ZFILERESOURCE.Z_PK AS k_file ")
            + QLatin1String(kClipJoins) + QStringLiteral("WHERE Z_NAME = 'VideoClip' ")
            + *transcodedClipsFilter + QStringLiteral("AND updatedAt > ? ")
            + QLatin1String(kExcludedFolders)
            + QStringLiteral("), ranked AS (SELECT *, ROW_NUMBER() OVER newest AS k_rank, "
                             "MIN(k_owner) OVER byName <> MAX(k_owner) OVER byName AS k_collision "
                             "FROM candidates WINDOW byName AS (PARTITION BY name), newest AS "
                             "(PARTITION BY name ORDER BY updatedAt DESC, k_owner DESC, "
                             "k_version DESC, k_file DESC)) SELECT ")
            + names.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ranked WHERE k_rank = 1 ORDER BY name");
    }

    // Lists the names whatever their update time, unlike the clip query. The inner SELECT needs
    // `librarypath` for the folder exclusions, and the outer GROUP BY merges a name found in
    // several folders.
    QString clipNameQuery() const
    {
        return QLatin1String(kFolderPaths)
            + QStringLiteral("SELECT name FROM (SELECT DISTINCT ZRESOURCEOWNER.ZNAME AS name, ")
            + QLatin1String(kLibraryPath) + QStringLiteral(" AS librarypath ")
            + QLatin1String(kNameJoins) + QStringLiteral("WHERE Z_NAME = 'VideoClip' ")
            + *transcodedClipsFilter + QLatin1String(kExcludedFolders)
            + QStringLiteral(") GROUP BY name ORDER BY name");
    }

    // Reads the clips newer than `lastUpdate` and turns them into documents. The rows go in chunks
    // straight into a ClipRead, and a worker thread finishes the documents once the statement has
    // run.
    static QCoro::Task<ClipDocuments> readClips(std::shared_ptr<State> s)
    {
        const sqlite::Database db = s->database();
        auto probing = db.query(QStringLiteral("select * from ZRESOURCEOWNER LIMIT 1"));
        const sqlite::Rows probe = co_await probing;
        // Without any resource owner there can be no clip, so the column discovery and the large
        // query are skipped.
        if (probe.isEmpty())
            co_return ClipDocuments();
        auto discovering = discoverColumns(s, db);
        co_await discovering;
        // database() counted the probe; this counts the clip query itself.
        ++s->queries;
        s->clipStatement = s->clipQuery();
        // Neither the rows nor the documents of a chunk pass through the event loop.
        auto read = std::make_shared<ClipRead>(s->nonNumbers);
        // The callback shares ownership of `read` and touches nothing of State.
        auto querying = db.queryInChunks(
            s->clipStatement, { s->lastUpdate }, kClipChunkRows, [read](sqlite::Rows chunk) {
                // The collisions must be gathered first, since the next line moves the chunk away.
                read->collisions += collisionWarnings(chunk);
                read->translation.add(std::move(chunk));
            });
        co_await querying;
        // Starts after the last chunk has been added, so the documents are complete. The lambda
        // holds `read` and not State, whose fields have no lock.
        QFuture<ClipDocuments> translating = QtConcurrent::run([read] {
            for (const QString &warning : std::as_const(read->collisions))
                silverstackProjectDbLog().warning(warning);
            return read->translation.documents();
        });
        ClipDocuments documents = co_await translating;
        co_return documents;
    }

    static QCoro::Task<QStringList> readClipNames(std::shared_ptr<State> s)
    {
        const sqlite::Database db = s->database();
        auto discovering = discoverColumns(s, db);
        co_await discovering;
        auto querying = db.query(s->clipNameQuery());
        const sqlite::Rows rows = co_await querying;
        QStringList names;
        names.reserve(rows.size());
        // Clips without a name form a group of their own in the query, which is dropped here.
        for (const sqlite::Row &row : rows)
            if (!isNull(row.at(0)))
                names.append(row.at(0).toString());
        co_return names;
    }

    // Reads the jobs created since the limit, keyed by their public id. The id is taken out of the
    // job's map, and completeJob then adds the remaining time and converts the dates.
    static QCoro::Task<SilverstackJobs> readJobs(std::shared_ptr<State> s)
    {
        const sqlite::Database db = s->database();
        // Called for its side effect: it sets `jobLimitMacOs`, which the next line binds.
        s->limit();
        auto querying = db.query(QLatin1String(kJobQuery), { s->jobLimitMacOs });
        const sqlite::Rows rows = co_await querying;
        SilverstackJobs jobs;
        for (const sqlite::Row &row : rows) {
            QVariantMap job = row.toMap();
            const QVariant id = job.take(QStringLiteral("publicuid"));
            // Without an id the job has no key; it is logged and left out, and the others are
            // still returned.
            if (isNull(id)) {
                silverstackProjectDbLog().warning(QStringLiteral("Skipping a job without public id: ")
                    + job.value(QStringLiteral("name")).toString());
                continue;
            }
            jobs.insert(id.toString(), job);
        }
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
            completeJob(it.key(), it.value());
        co_return jobs;
    }

    // Adds `remaining` and `remainingSeconds` and replaces the stored dates in place. A value that
    // cannot be used costs its own field and a warning, never the job.
    static void completeJob(const QString &id, QVariantMap &job)
    {
        // Both keys are inserted for every job. When no time can be given they hold an empty text
        // and a null.
        QVariant remaining = QString();
        QVariant remainingSeconds;
        if (job.value(QStringLiteral("stateidentifier")).toString() == kStarted) {
            const QVariant progress = job.value(QStringLiteral("progress"));
            const QVariant elapsed = job.value(QStringLiteral("timeelapsed"));
            if (!isNumber(progress) || !isNumber(elapsed)) {
                silverstackProjectDbLog().warning(
                    QStringLiteral("Job %1 is started without progress or elapsed time").arg(id));
            } else {
                const double p = progress.toDouble();
                // Divides the open share by the progress made per second. At progress 0.25 after
                // 32 seconds the rate is 1/128, so 0.75 takes another 96 seconds.
                const double seconds = std::floor((1.0 - p) / (p / elapsed.toDouble()));
                // Progress 0 divides by zero and gives infinity, or not-a-number when the elapsed
                // time is 0 too. Neither can be converted to an integer, so the fields keep their
                // empty values.
                if (std::isfinite(seconds)) {
                    remainingSeconds = qint64(seconds);
                    remaining = utils::shortDuration(std::chrono::seconds(qint64(seconds)));
                }
            }
        }
        job.insert(QStringLiteral("remaining"), remaining);
        job.insert(QStringLiteral("remainingSeconds"), remainingSeconds);
        for (const char *key : { "creationdate", "startdate", "finishdate" }) {
            const QString name = QLatin1String(key);
            const QVariant value = job.value(name);
            if (isNull(value))
                continue;
            try {
                // Thrown so that a value of the wrong type ends in the same warning and null as a
                // number that parseTimeStamp rejects.
                if (!isNumber(value))
                    throw std::invalid_argument("not a number");
                job.insert(name, QVariant::fromValue(parseTimeStamp(value.toDouble())));
            } catch (const std::exception &) {
                silverstackProjectDbLog().warning(QStringLiteral("Job %1 has the unreadable %2 %3")
                                  .arg(id, name, value.toString()));
                job.insert(name, QVariant());
            }
        }
    }

    static QCoro::Task<QVariantMap> readProjectInfo(std::shared_ptr<State> s)
    {
        const sqlite::Database db = s->database();
        auto querying = db.query(QLatin1String(kProjectInfoQuery));
        const sqlite::Rows rows = co_await querying;
        // A database without a project row gives an error rather than an empty map, so listeners
        // can tell the two apart.
        if (rows.isEmpty())
            throw std::runtime_error("The database " + s->project.dbPath().toStdString()
                + " holds no project information");
        co_return rows.constFirst().toMap();
    }
};

namespace
{

using State = SilverstackProjectDb::State;

// The change time of the write-ahead log, read every poll interval while the stream has a
// listener. A time that differs from the one before is passed on, and once more at the next poll
// if it still holds: a writer's commit sets the log's time when it writes its pages there, but
// readers see it only once the writer has synced them, so the reads that followed the new time
// may have missed it, and no later write need come to change the time again. (File times also
// move in ticks: a write in the tick of the poll, after it, leaves the time as the poll saw it.)
async::Stream<ChangeTime> changeTimes(std::weak_ptr<State> weak)
{
    return async::Stream<ChangeTime>::create(
        [weak](async::StreamSink<ChangeTime> sink) -> std::function<void()> {
            const auto s = weak.lock();
            if (!s)
                return {};
            struct Seen {
                // Two levels of optional: the outer one is empty before the first poll, the inner
                // one when the log has no change time. A missing log is thus a state that can
                // itself be seen to begin or end.
                std::optional<ChangeTime> time;
                bool again = false; // passed on at the poll that first saw it only
            };
            // The callback gets the handle weakly, because a timer whose callback owns its own
            // handle would keep itself alive.
            auto timer = std::make_shared<async::TimerHandle>();
            auto seen = std::make_shared<Seen>();
            const QString wal = s->project.dbPath() + QStringLiteral("-wal");
            *timer = s->clock->periodic(s->options.pollInterval,
                [weak, sink, wal, seen, weakTimer = std::weak_ptr<async::TimerHandle>(timer)] {
                    const auto s = weak.lock();
                    // Ends the polling once State is gone or the database is closed, even if a
                    // listener is still there.
                    if (!s || s->phase == State::Phase::Closed) {
                        if (const auto t = weakTimer.lock())
                            t->cancel();
                        return;
                    }
                    const ChangeTime time = files::changeTime(wal);
                    // If three polls read the same new time T, the first passes it on with `again`
                    // false, the second passes it on and sets `again`, and the third returns. The
                    // next different time clears the flag and starts over.
                    const bool same = seen->time && *seen->time == time;
                    if (same && seen->again)
                        return;
                    seen->again = same;
                    seen->time = time;
                    sink.add(time);
                });
            return [timer] { timer->cancel(); };
        });
}

// The results of `query`, run on every change time, one at a time: a change that comes while
// the query runs starts one more run after it.
template <typename T>
async::Stream<T> queried(std::weak_ptr<State> weak, QCoro::Task<T> (*query)(std::shared_ptr<State>))
{
    return async::Stream<T>::create(
        [weak, query](async::StreamSink<T> sink) -> std::function<void()> {
            const auto s = weak.lock();
            if (!s)
                return {};
            // `running` keeps a second loop from starting; `pending` remembers that a change came,
            // but not how many.
            struct Runs {
                bool running = false;
                bool pending = false;
            };
            auto runs = std::make_shared<Runs>();
            auto changes = std::make_shared<async::Subscription>();
            *changes = s->changes.listen([weak, query, sink, runs](const ChangeTime &) {
                // Set before the test so that a running loop sees it. Changes B and C that arrive
                // while the query for A runs lead to one further run, not two.
                runs->pending = true;
                if (runs->running)
                    return;
                runs->running = true;
                async::startDetached([weak, query, sink, runs]() -> QCoro::Task<> {
                    while (runs->pending && sink.isActive()) {
                        // Cleared before the query starts: a change that arrives during the run
                        // sets it again, whereas clearing it afterwards would lose that change.
                        runs->pending = false;
                        std::shared_ptr<State> s = weak.lock();
                        if (!s)
                            break;
                        std::optional<T> value;
                        std::exception_ptr error;
                        // A failed query reaches the listeners as an error and does not end the
                        // loop or the subscription, so the next change tries again.
                        try {
                            auto running = query(s);
                            value = co_await running;
                        } catch (...) {
                            error = std::current_exception();
                        }
                        // Releases State before the listeners are called, so that this loop does
                        // not keep it alive beyond the query.
                        s.reset();
                        // The listener may have gone while the query ran; its result is then
                        // dropped.
                        if (!sink.isActive())
                            break;
                        if (error)
                            sink.addError(error);
                        else
                            sink.add(*value);
                    }
                    runs->running = false;
                });
            });
            return [changes] { changes->cancel(); };
        });
}

// Passes a value on only when it differs from the one kept in `latest`, which it then becomes.
template <typename T, typename Equals>
async::Stream<T> keptLatest(async::Stream<T> source, std::weak_ptr<State> weak,
    std::optional<T> State::*latest, Equals equals)
{
    // `latest` names the State field that belongs to this stream. The first value passes because
    // the field is still empty.
    return source
        .where([weak, latest, equals](const T &value) {
            const auto s = weak.lock();
            if (!s)
                return true;
            std::optional<T> &kept = (*s).*latest;
            if (kept && equals(*kept, value))
                return false;
            // Stored before the value travels on, so a listener that asks for the current value
            // finds the one it is being given.
            kept = value;
            return true;
        })
        .shareKeepLatest();
}

} // namespace

// Sets up the streams and starts the opening without waiting for it. Until that ends, isOpen() is
// false and reads throw.
SilverstackProjectDb::SilverstackProjectDb(SilverstackProject project, Options options)
    : state_(std::make_shared<State>(std::move(project)))
{
    State &s = *state_;
    s.options = options;
    // The clock is held as a plain pointer and not owned here, so one passed in the options must
    // outlive the polling.
    s.clock = options.clock ? options.clock : &async::defaultClock();
    silverstackProjectDbLog().info(QStringLiteral("Init SilverstackProjectDb for ") + s.project.dbPath());

    const std::weak_ptr<State> weak = state_;
    // The query streams below all listen to this one stream of change times.
    s.changes = changeTimes(weak).shareReplayLatest();
    s.clipsStream = keptLatest(
        queried<ClipDocuments>(weak, &State::readClips), weak, &State::clips, equalDocuments);
    s.clipNamesStream = keptLatest(queried<QStringList>(weak, &State::readClipNames), weak,
        &State::clipNames, [](const QStringList &a, const QStringList &b) { return a == b; });
    // Jobs are compared field by field, so a job whose progress moves on counts as a change and
    // one that stands still does not.
    s.jobsStream = keptLatest(queried<SilverstackJobs>(weak, &State::readJobs), weak, &State::jobs,
        [](const SilverstackJobs &a, const SilverstackJobs &b) {
            if (a.size() != b.size())
                return false;
            for (auto it = a.begin(); it != a.end(); ++it)
                if (!b.contains(it.key()) || !deepEqualsUnordered(it.value(), b.value(it.key())))
                    return false;
            return true;
        });
    // Not kept in State: repeats are filtered by the stream itself, and there is no getter for a
    // current value.
    s.projectInfoStream = queried<QVariantMap>(weak, &State::readProjectInfo)
                              .distinct([](const QVariantMap &a, const QVariantMap &b) {
                                  return deepEqualsUnordered(a, b);
                              });

    // Holds State weakly, so an opening that takes long does not keep a destroyed object's state
    // alive.
    async::startDetached([weak, path = s.project.dbPath(), open = options.open]() -> QCoro::Task<> {
        try {
            auto opening = sqlite::Database::openReadOnly(path, open);
            sqlite::Database db = co_await opening;
            // The first read opens the write-ahead log, which changes its status time: done here,
            // it does not count as a change of the database.
            auto reading = db.query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            co_await reading;
            const auto s = weak.lock();
            // The object may have been closed or destroyed during the awaits. The connection is
            // then known to this coroutine alone, which has to close it.
            if (s && s->phase == State::Phase::Opening) {
                s->db = db;
                s->phase = State::Phase::Open;
            } else {
                auto closing = db.close();
                co_await closing;
            }
        } catch (...) {
            // A phase that is already Closed stays so, and later reads then report a closed
            // database instead of this error. The failure is logged in either case.
            if (const auto s = weak.lock(); s && s->phase == State::Phase::Opening) {
                s->phase = State::Phase::Failed;
                s->openError = std::current_exception();
            }
            silverstackProjectDbLog().warning(QStringLiteral("Cannot open ") + path, std::current_exception());
        }
    });
}

// Cannot wait for anything, so it just marks the state: the poll timer cancels itself at its next
// tick, and an opening still under way closes its own connection.
SilverstackProjectDb::~SilverstackProjectDb()
{
    state_->phase = State::Phase::Closed;
}

const SilverstackProject &SilverstackProjectDb::project() const
{
    return state_->project;
}

bool SilverstackProjectDb::isOpen() const
{
    return state_->phase == State::Phase::Open;
}

// May be called in any phase and more than once. Before the opening has ended there is no
// connection to close here; the opening coroutine sees the phase and closes its own.
QCoro::Task<> SilverstackProjectDb::close()
{
    // Keeps State alive until the closing ends, even if this object is destroyed meanwhile.
    const std::shared_ptr<State> s = state_;
    silverstackProjectDbLog().info(QStringLiteral("Closing SilverstackProjectDb for ") + s->project.dbPath());
    // Set before the first await, so reads that start from now on are refused while the connection
    // closes.
    s->phase = State::Phase::Closed;
    // Takes the connection out of State, so a second call finds nothing left to close.
    const sqlite::Database db = std::exchange(s->db, sqlite::Database());
    if (db.isValid()) {
        auto closing = db.close();
        co_await closing;
    }
}

async::Stream<ClipDocuments> SilverstackProjectDb::clips() const
{
    return state_->clipsStream;
}

// Empty until a first clip result has come through the stream; asking for it starts no query.
std::optional<ClipDocuments> SilverstackProjectDb::currentClips() const
{
    return state_->clips;
}

async::Stream<QStringList> SilverstackProjectDb::clipNames() const
{
    return state_->clipNamesStream;
}

std::optional<QStringList> SilverstackProjectDb::currentClipNames() const
{
    return state_->clipNames;
}

async::Stream<SilverstackJobs> SilverstackProjectDb::jobs() const
{
    return state_->jobsStream;
}

std::optional<SilverstackJobs> SilverstackProjectDb::currentJobs() const
{
    return state_->jobs;
}

async::Stream<QVariantMap> SilverstackProjectDb::projectInfo() const
{
    return state_->projectInfoStream;
}

// Whichever comes first, this call or a job read, fixes the limit for both.
utils::DateTime SilverstackProjectDb::jobLimit() const
{
    return state_->limit();
}

double SilverstackProjectDb::lastUpdate() const
{
    return state_->lastUpdate;
}

// Starts no read by itself. The next clip query binds the new value and returns just the clips
// updated after it, and that result replaces the kept one if it differs.
void SilverstackProjectDb::setLastUpdate(double seconds)
{
    state_->lastUpdate = seconds;
}

// Includes the probe of the clip read and the three table reads of the column discovery, but not
// the first read made while opening.
int SilverstackProjectDb::queryCount() const
{
    return state_->queries;
}

// Empty until a clip read has got past its probe; afterwards the text of the latest clip query,
// with its parameter still a "?".
QString SilverstackProjectDb::clipStatement() const
{
    return state_->clipStatement;
}

} // namespace kestrane::silverstack
