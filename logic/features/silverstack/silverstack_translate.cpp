/*
 * Turns rows of a Silverstack database into clip documents filed by clip name. A Plan works out
 * once per column list how each value is changed and which keys the document gets, and is then
 * applied row after row; a row that fails is caught, logged and left out. Long lists are cut into
 * parts translated on the list workers, and their documents, warnings and non-numeric values are
 * joined in row order on the calling thread. ClipTranslation does the same for chunks that arrive
 * one by one: add() starts the work, documents() waits for it and collects.
 */
#include "features/silverstack/silverstack_translate.h"

#include "async/error_text.h"
#include "features/silverstack/time_code.h"
#include "features/silverstack/time_stamp.h"
#include "logging/logger.h"
#include "utils/list_workers.h"
#include "utils/loggers.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrane::silverstack
{
namespace
{

// How a column's value is changed on its way into the document. Columns the table in Plan does not
// name are taken AsRead.
enum class Kind {
    LeftOut,
    AsRead,
    Name,
    Circled,
    Label,
    Duration,
    ShootingDate,
    Tags,
    Custom,
    UpdatedAt,
    LibraryPath,
    Real, // a number that Silverstack may hold as a text
    Whole, // a whole number that Silverstack may hold as a text
};

// Where a document's value comes from: a column of the row, or one of the keys worked out from
// several columns.
enum Added : int { kHidden = -1, kTimecode = -2, kShootingDay = -3, kDuration = -4 };

// An invalid value counts as null, so a column that the query lacks is treated like one holding
// NULL.
bool isNullCell(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Tests the stored type, not the content: the text "3" and the double 3.0 are both no integer
// here.
bool isInteger(const QVariant &value)
{
    return value.metaType().id() == QMetaType::LongLong;
}

bool isNumberCell(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double;
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Being noreturn, it may stand at the end of a function that has to return a value, as in dateOf
// and isoOf.
[[noreturn]] void bad(const char *what)
{
    throw ClipRowError(QString::fromLatin1(what));
}

// For messages only. Bytes are given by their number, so that a blob does not flood the log.
QString valueText(const QVariant &value)
{
    if (isNullCell(value))
        return QStringLiteral("null");
    if (value.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    return value.toString();
}

// The translation of one query's rows: worked out once per column list.
class Plan
{
public:
    // The rows given to translate() must hold their values in the order of these columns, as
    // kinds_ and the source indices are positions in that list.
    explicit Plan(const QStringList &columns, const QSet<QString> &leaveOut = {})
        : columns_(columns)
    {
        // Shared by all plans and never changed. Plans are built on several threads at once, which
        // the language allows for the first initialisation of a static local.
        static const std::map<QString, Kind> kinds = {
            { QStringLiteral("name"), Kind::Name },
            { QStringLiteral("circled"), Kind::Circled },
            { QStringLiteral("label"), Kind::Label },
            { QStringLiteral("duration"), Kind::Duration },
            { QStringLiteral("shootingdate"), Kind::ShootingDate },
            { QStringLiteral("tags"), Kind::Tags },
            { QStringLiteral("custom1"), Kind::Custom },
            { QStringLiteral("custom2"), Kind::Custom },
            { QStringLiteral("custom3"), Kind::Custom },
            { QStringLiteral("updatedAt"), Kind::UpdatedAt },
            { QStringLiteral("librarypath"), Kind::LibraryPath },
            { QStringLiteral("shutter"), Kind::Real },
            { QStringLiteral("focallength"), Kind::Real },
            { QStringLiteral("focusdistance"), Kind::Real },
            { QStringLiteral("asa"), Kind::Real },
            { QStringLiteral("sensorFps"), Kind::Real },
            { QStringLiteral("ndfilter"), Kind::Real },
            { QStringLiteral("whitepointkelvin"), Kind::Real },
            { QStringLiteral("whitepointccshift"), Kind::Real },
            { QStringLiteral("filesize"), Kind::Whole },
            { QStringLiteral("ratingImported"), Kind::Whole },
        };
        // From document key to source. The map sorts the keys, and translate() relies on that
        // order.
        std::map<QString, int> sources;
        kinds_.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QString &column = columns.at(i);
            const auto kind = kinds.find(column);
            kinds_.push_back(kind == kinds.end() ? Kind::AsRead : kind->second);
            // The column's index is not noted either, so leaving out fps, for example, makes every
            // time code count with 25 and every duration 0.
            if (leaveOut.contains(column)) {
                kinds_.back() = Kind::LeftOut;
                continue;
            }
            if (column == u"duration")
                continue; // replaced by the quotient below
            // The shooting date appears in the document as "date". Of two columns with one key the
            // later wins.
            sources[kinds_.back() == Kind::ShootingDate ? QStringLiteral("date") : column] = i;
            if (column == u"fps")
                fps_ = i;
            else if (column == u"startframe")
                startFrame_ = i;
            else if (column == u"dropflag")
                dropFlag_ = i;
            else if (column == u"name")
                name_ = i;
        }
        // Looked up even if the column is left out, because the document gets a worked out
        // duration in any case.
        duration_ = int(columns.indexOf(QStringLiteral("duration")));
        // Set after the loop, so these four keys replace columns of the same name and exist even
        // when no column feeds them.
        sources[QStringLiteral("duration")] = kDuration;
        sources[QStringLiteral("hidden")] = kHidden;
        sources[QStringLiteral("timecode")] = kTimecode;
        sources[QStringLiteral("shootingDay")] = kShootingDay;
        order_.assign(sources.begin(), sources.end());
    }

    // Numeric columns whose value is no number are left out of the document and named in
    // nonNumbers (the column and the first such value) when given.
    ClipDocument translate(const QVariantList &values, NonNumbers *nonNumbers = nullptr) const
    {
        // An index of -1, for a column that is absent, gives an invalid value and so counts as
        // null.
        const auto value
            = [&values](int column) { return column < 0 ? QVariant() : values.value(column); };
        std::vector<QVariant> out(values.size());
        // Stays empty until the first value is left out, which spares ordinary rows the
        // allocation.
        std::vector<bool> omitted;
        const auto omit = [&](qsizetype i) {
            if (omitted.empty())
                omitted.resize(values.size());
            omitted[i] = true;
            const QString &column = columns_.at(i);
            // Only the first bad value of a column is kept, together with the clip it came from,
            // as an example for the warning.
            if (nonNumbers && !nonNumbers->contains(column))
                nonNumbers->insert(column,
                    QStringLiteral("\"%1\" (clip %2)")
                        .arg(valueText(values.at(i)), valueText(value(name_))));
        };
        // Outlives the loop because the "hidden" key is worked out from the tags afterwards.
        QStringList tags;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            switch (kinds_[i]) {
            case Kind::LeftOut:
                break;
            case Kind::AsRead:
            case Kind::Duration:
                out[i] = v;
                break;
            case Kind::Name:
                // There is no fallback for a name, since addRow files the document under it.
                if (!isText(v))
                    bad("name is not a text");
                out[i] = withoutExtension(v.toString());
                break;
            case Kind::Circled:
                // The numbers 1 and 1.0 give true. Null, a text or another number gives false and
                // does not fail the row.
                out[i] = isNumberCell(v) && v.toDouble() == 1.0;
                break;
            case Kind::Label:
                // Stricter than the Real and Whole columns: a text such as "3" fails the whole
                // row.
                if (!isInteger(v))
                    bad("label is not a whole number");
                out[i] = labelColour(v.toLongLong());
                break;
            case Kind::ShootingDate:
                out[i] = isNullCell(v) ? QString() : localDate(v);
                break;
            case Kind::Tags:
                if (!isNullCell(v) && !isText(v))
                    bad("tags is not a text");
                // "a,hidden" gives two entries and makes the clip hidden. Null gives an empty
                // list, but an empty text gives a list with one empty entry.
                if (!isNullCell(v))
                    tags = v.toString().split(QLatin1Char(','));
                out[i] = QVariant(QVariantList(tags.begin(), tags.end()));
                break;
            case Kind::Custom:
                if (!isNullCell(v) && !isText(v))
                    bad("a custom field is not a text");
                out[i] = isNullCell(v) ? QString() : v.toString();
                break;
            case Kind::UpdatedAt:
                out[i] = isNullCell(v) ? QString() : isoOf(v);
                break;
            case Kind::LibraryPath:
                if (!isNullCell(v) && !isText(v))
                    bad("librarypath is not a text");
                // Null stays null here, whereas the custom fields turn it into an empty text.
                out[i] = v;
                break;
            case Kind::Real:
            case Kind::Whole:
                // No number means that the key is missing from the document; a null number keeps
                // its key with a null value.
                if (std::optional<QVariant> number = numberOf(v, kinds_[i] == Kind::Whole))
                    out[i] = std::move(*number);
                else
                    omit(i);
                break;
            }
        }

        const QVariant startFrame = value(startFrame_);
        if (!isNullCell(startFrame) && !isInteger(startFrame))
            bad("startframe is not a whole number");
        const QVariant fps = value(fps_);
        const QVariant duration = value(duration_);
        // The key worked out from these needs real numbers, so a text in either column fails the
        // row instead of being left out.
        if ((!isNullCell(fps) && !isNumberCell(fps)) || (!isNullCell(duration) && !isNumberCell(duration)))
            bad("duration or fps is not a number");
        const QVariant dropFlag = value(dropFlag_);
        // A missing start frame counts as 0 and a missing rate as 25, so each clip gets a time
        // code.
        const TimeCode timeCode(isNullCell(startFrame) ? 0 : startFrame.toLongLong(),
            isNullCell(fps) ? 25.0 : fps.toDouble(), isNumberCell(dropFlag) && dropFlag.toDouble() == 1.0);
        // A missing rate counts as 0 here, not as 25. Duration 250 at 25 gives 10.0; at a rate of
        // 0 or null the division yields infinity or NaN, which is written as 0.0 below.
        const double quotient
            = (isNullCell(duration) ? 0.0 : duration.toDouble()) / (isNullCell(fps) ? 0.0 : fps.toDouble());

        std::map<QString, QVariant> document;
        for (const auto &[key, source] : order_) {
            QVariant v;
            switch (source) {
            case kHidden:
                v = tags.contains(QStringLiteral("hidden"));
                break;
            case kTimecode:
                v = timeCode.toString();
                break;
            case kShootingDay:
                v = QString();
                break;
            case kDuration:
                v = std::isfinite(quotient) ? quotient : 0.0;
                break;
            default:
                if (!omitted.empty() && omitted[source])
                    continue;
                // Each column index occurs at most once in order_, so no slot is read again after
                // it was moved from.
                v = std::move(out[source]);
            }
            // The keys come in ascending order, so the end is the right hint and inserting needs
            // no search.
            document.emplace_hint(document.end(), key, std::move(v));
        }
        return ClipDocument(std::move(document));
    }

private:
    // A number as read, null for null or a blank text, the number a text holds; none for any
    // other value.
    static std::optional<QVariant> numberOf(const QVariant &v, bool whole)
    {
        // A double in a Whole column does not pass, not even 3.0; it falls through to the type
        // check and is left out.
        if (isNullCell(v) || isInteger(v) || (!whole && isNumberCell(v)))
            return v;
        if (!isText(v))
            return std::nullopt;
        const QString text = v.toString().trimmed();
        // A blank text is taken as "no value", so it gives null and is not reported.
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        if (whole) {
            // Fails for "12.5" and for a number too large for 64 bits.
            const qlonglong number = text.toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(qint64(number))) : std::nullopt;
        }
        const double number = text.toDouble(&ok);
        // The conversion also accepts texts such as "inf" and "nan", which must not reach the
        // document as numbers.
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        return QVariant(number);
    }

    // "A001.C002.mov" becomes "A001.C002". With a slash behind the last dot, as in "a.b/c", the
    // dot belongs to a folder and the name stays whole.
    static QString withoutExtension(const QString &name)
    {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
            return name;
        return name.left(dot);
    }

    // The local date, looked up once per quarter of an hour: local midnights and the changes of
    // the local offset fall on whole quarters of an hour, and working out local time is slow.
    QString localDate(const QVariant &seconds) const
    {
        if (!isNumberCell(seconds))
            bad("shootingdate is not a number");
        const double value = seconds.toDouble();
        // Such values bypass the cache, because converting a double outside the range of qint64 is
        // undefined.
        if (!std::isfinite(value) || std::fabs(value) > 1e15)
            return dateOf(seconds); // fails as the conversion does
        // Rounds down for negative times too: 1000 falls into quarter 1, and -1 into quarter -1
        // rather than sharing quarter 0 with the times after it.
        const auto quarter = qint64(std::floor(value / 900.0));
        auto it = dates_.find(quarter);
        if (it == dates_.end())
            it = dates_.emplace(quarter, dateOf(seconds)).first;
        return it->second;
    }

    static QString dateOf(const QVariant &seconds)
    {
        if (isInteger(seconds))
            return getDateFromMacOsTimestamp(seconds.toLongLong());
        if (seconds.metaType().id() == QMetaType::Double)
            return getDateFromMacOsTimestamp(seconds.toDouble());
        bad("shootingdate is not a number");
    }

    static QString isoOf(const QVariant &seconds)
    {
        if (isInteger(seconds))
            return getIsoStringFroMacOsTimestamp(seconds.toLongLong());
        if (seconds.metaType().id() == QMetaType::Double)
            return getIsoStringFroMacOsTimestamp(seconds.toDouble());
        bad("updatedAt is not a number");
    }

    QStringList columns_;
    std::vector<Kind> kinds_;
    // Document keys in ascending order, each with a column index or, if negative, one of the Added
    // values.
    std::vector<std::pair<QString, int>> order_;
    // In these five indices -1 means that there is no such column; it has nothing to do with
    // kHidden.
    int name_ = -1;
    int duration_ = -1;
    int fps_ = -1;
    int startFrame_ = -1;
    int dropFlag_ = -1;
    // Filled by the const translate(), so one Plan must not be used by two threads at once.
    // translateRange therefore builds its own.
    mutable std::unordered_map<qint64, QString> dates_;
};

// A row's text form: "{name: A001.mov, label: null, ...}".
QString rowText(const QStringList &columns, const QVariantList &values)
{
    // A row shorter than its column list shows the missing values as null.
    QStringList entries;
    entries.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        entries.append(columns.at(i) + QStringLiteral(": ") + valueText(values.value(i)));
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

void logWarning(const QString &warning)
{
    utils::logger(utils::kSilverstackTranslateLogger).warning(warning);
}

// The row guard: a row that fails is left out and its warning logged, or kept in `warnings` when
// given (the parts of a list translated side by side log theirs in row order when joined).
void addRow(ClipDocuments &documents, const Plan &plan, const QStringList &columns,
    const QVariantList &values, NonNumbers &nonNumbers, QStringList *warnings = nullptr)
{
    try {
        // Runs before anything is inserted, so a failing row leaves the documents untouched.
        // Non-numbers met before the failure stay noted.
        ClipDocument document = plan.translate(values, &nonNumbers);
        // Read before the document is moved away. The name has lost its extension by now, so
        // A001.mov and A001.mxf meet under one key and the later row replaces the earlier.
        const QString name = document.value(QStringLiteral("name")).toString();
        documents.insert(name, std::move(document));
    } catch (...) {
        const QString warning = QStringLiteral("Failed to parse ") + rowText(columns, values)
            + QStringLiteral(":\n") + async::errorMessage(std::current_exception());
        if (warnings)
            warnings->append(warning);
        else
            logWarning(warning);
    }
}

} // namespace

ClipRowError::ClipRowError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// 0 gives an empty text and 3 gives "yellow". Any index outside 0 to 7 throws, which costs the row
// its place in the list.
QString labelColour(qint64 index)
{
    static const char *const colours[]
        = { "", "red", "orange", "yellow", "green", "blue", "purple", "grey" };
    if (index < 0 || index > 7)
        throw ClipRowError(QStringLiteral("label %1 is not one of 0 to 7").arg(index));
    return QString::fromLatin1(colours[index]);
}

// keys() and values() of a map run in the same order, which the plan needs. There is no row guard
// here: a ClipRowError goes to the caller, and values that are no numbers are left out without a
// warning.
ClipDocument translateFromSilverstack(const QVariantMap &row)
{
    return Plan(row.keys()).translate(row.values());
}

ClipDocuments processRawClips(const QList<QVariantMap> &rows)
{
    ClipDocuments documents;
    NonNumbers nonNumbers;
    for (const QVariantMap &row : rows) {
        // Every map may have keys of its own, so each row gets its own plan.
        const QStringList columns = row.keys();
        addRow(documents, Plan(columns), columns, row.values(), nonNumbers);
    }
    NonNumberWarnings(QString()).report(nonNumbers);
    return documents;
}

namespace
{

// Translates the rows from begin up to, but not including, end. It runs on worker threads and so
// returns its warnings instead of logging them, which keeps the log in row order.
TranslatedRows translateRange(
    const sqlite::Rows &rows, qsizetype begin, qsizetype end, const QSet<QString> &leaveOut)
{
    TranslatedRows part;
    const QStringList *planned = nullptr;
    std::optional<Plan> plan;
    for (qsizetype i = begin; i < end; ++i) {
        const sqlite::Row &row = rows.at(i);
        // Compares the address and not the names. A different list with equal names only costs a
        // new plan and an empty date cache.
        if (&row.columns() != planned) { // the rows of one query share their column list
            planned = &row.columns();
            plan.emplace(*planned, leaveOut);
        }
        addRow(part.documents, *plan, row.columns(), row.values(), part.nonNumbers, &part.warnings);
    }
    return part;
}

// Adds the next part of a list of rows: its warnings are logged, and of two rows of one name the
// later still wins.
void append(ClipDocuments &documents, NonNumbers &nonNumbers, TranslatedRows part)
{
    for (const QString &warning : std::as_const(part.warnings))
        logWarning(warning);
    for (auto it = part.nonNumbers.cbegin(); it != part.nonNumbers.cend(); ++it) {
        if (!nonNumbers.contains(it.key())) // a column's first value in row order
            nonNumbers.insert(it.key(), it.value());
    }
    // The first documents are taken over whole, without copying them one by one.
    if (documents.isEmpty()) {
        documents = std::move(part.documents);
        return;
    }
    // The hint only affects speed: a name that belongs further up is still put in its place, and
    // an equal name is replaced.
    for (auto it = part.documents.cbegin(); it != part.documents.cend(); ++it) // mostly at the end
        documents.insert(documents.cend(), it.key(), it.value());
}

// Waits for the parts in list order, whichever finishes first, so documents and warnings come out
// as if translated in one go. The results are taken out of the futures, which cannot be asked
// again.
ClipDocuments joined(std::vector<QFuture<TranslatedRows>> &parts, NonNumberWarnings &warnings)
{
    ClipDocuments documents;
    NonNumbers nonNumbers;
    for (QFuture<TranslatedRows> &part : parts)
        append(documents, nonNumbers, part.takeResult());
    warnings.report(nonNumbers);
    return documents;
}

} // namespace

ClipDocuments processRawClips(const sqlite::Rows &rows, const QSet<QString> &leaveOut)
{
    NonNumberWarnings warnings { QString() };
    constexpr qsizetype kPart = 4000;
    // 9000 rows give 3 parts of 3000; with only 2 worker threads they give 2 parts of 4500.
    const qsizetype parts = std::min<qsizetype>(
        (rows.size() + kPart - 1) / kPart, utils::listWorkers().maxThreadCount());
    // Also takes the empty list, for which parts is 0 and the division below would fail.
    if (parts <= 1) {
        ClipDocuments documents;
        NonNumbers nonNumbers;
        append(documents, nonNumbers, translateRange(rows, 0, rows.size(), leaveOut));
        warnings.report(nonNumbers);
        return documents;
    }
    // Long lists in parts side by side.
    const qsizetype size = (rows.size() + parts - 1) / parts;
    std::vector<QFuture<TranslatedRows>> running;
    for (qsizetype begin = 0; begin < rows.size(); begin += size) {
        const qsizetype end = std::min(rows.size(), begin + size);
        // The tasks hold references to rows and leaveOut, so this function must not return before
        // joined() has waited for every part.
        running.push_back(QtConcurrent::run(&utils::listWorkers(),
            [&rows, begin, end, &leaveOut] { return translateRange(rows, begin, end, leaveOut); }));
    }
    return joined(running, warnings);
}

NonNumberWarnings::NonNumberWarnings(QString project)
    : project_(std::move(project))
{
}

// Warns once per column for the life of this object: a later value in a reported column is
// dropped. The lock lets translations on different threads share one reporter.
void NonNumberWarnings::report(const NonNumbers &columns)
{
    const QMutexLocker lock(&mutex_);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (reported_.contains(it.key()))
            continue;
        reported_.insert(it.key());
        // Both values go into one arg() call, so a "%1" inside a value read from the database is
        // not replaced in turn.
        QString warning = QStringLiteral("The column %1 holds %2, which is no number; its clips "
                                         "are written without \"%1\"")
                              .arg(it.key(), it.value());
        if (!project_.isEmpty())
            warning = QStringLiteral("Project ") + project_ + QStringLiteral(": ") + warning;
        logWarning(warning);
    }
}

// Without a given reporter it makes its own, so documents() can rely on having one. A shared one
// keeps several translations from repeating a column's warning.
ClipTranslation::ClipTranslation(
    QSet<QString> leaveOut, std::shared_ptr<NonNumberWarnings> warnings)
    : leaveOut_(std::move(leaveOut))
    , warnings_(warnings ? std::move(warnings) : std::make_shared<NonNumberWarnings>(QString()))
{
}

// Returns without waiting. Chunks must be added in row order, because documents() joins them in
// the order of these calls. The task owns the chunk and a copy of leaveOut, so it depends on
// nothing of the caller's.
void ClipTranslation::add(sqlite::Rows chunk)
{
    // The chunk goes with its translation and is freed on the worker thread.
    chunks_.push_back(QtConcurrent::run(
        &utils::listWorkers(), [chunk = std::move(chunk), leaveOut = leaveOut_]() mutable {
            TranslatedRows part = translateRange(chunk, 0, chunk.size(), leaveOut);
            chunk = sqlite::Rows();
            return part;
        }));
}

// Blocks until all added chunks are translated. The list of chunks is emptied first, so a second
// call gives only what was added since, while columns already warned about stay quiet.
ClipDocuments ClipTranslation::documents()
{
    std::vector<QFuture<TranslatedRows>> chunks = std::exchange(chunks_, {});
    return joined(chunks, *warnings_);
}

} // namespace kestrane::silverstack
