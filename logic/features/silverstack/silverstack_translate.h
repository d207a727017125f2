#pragma once
// The translation of the rows of Silverstack's clip query into the cloud's clip documents.
//
// A row is a map from column name to value (null, integer, real or text, as SQLite gives them).
// Every column becomes a key of the document with the row's value, except for these:
//   name          the clip name without its extension (from the last dot of the last path
//                 segment on)
//   circled       true when the row's value is 1
//   label         the colour name of the label index 0..7 ("", "red", ..., "grey")
//   duration      the row's duration (frames) divided by its fps, 0.0 when not finite
//   shootingdate  becomes "date": the local calendar date "yyyyMMdd", "" when null
//   tags          the text split at every ",", an empty list when null
//   custom1..3    "" when null
//   updatedAt     the ISO 8601 text in UTC, "" when null
// The numeric columns (shutter, focallength, focusdistance, asa, sensorFps, ndfilter,
// whitepointkelvin, whitepointccshift; filesize and ratingImported as whole numbers) are written as
// numbers, also when Silverstack holds them as texts ("180"); a blank text is null, and a value
// that is no number ("2.5m") leaves the key out, with one warning per column (NonNumberWarnings).
// And three keys are added: "hidden" (the tags hold "hidden"), "timecode" (the start frame at the
// frame rate, 25 when none, drop frame when "dropflag" is 1) and "shootingDay" ("").
//
// A row that cannot be translated (a name that is no text, a label that is null or out of range,
// a start frame that is no whole number, a duration or frame rate that is no number, a library
// path that is no text, a date out of range, ...) is logged as a warning on "Silverstack
// Translate" and left out; the other rows are translated.

#include "sqlite/database.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace kestrane::silverstack
{

using ClipDocument = QVariantMap;
// Clip documents by their "name".
using ClipDocuments = QMap<QString, ClipDocument>;
// Numeric columns whose values were no numbers, each with the first such value and its clip.
using NonNumbers = QMap<QString, QString>;

// The warnings about numeric columns that hold other values: one per column for as long as it
// lives (one per project's reader), from any thread.
class NonNumberWarnings
{
public:
    // The project's name goes into the warnings, unless empty.
    explicit NonNumberWarnings(QString project);
    // Logs a warning for each column not reported before.
    void report(const NonNumbers &columns);

private:
    QString project_;
    QMutex mutex_;
    QSet<QString> reported_;
};

// One row; throws ClipRowError for a row that cannot be translated.
ClipDocument translateFromSilverstack(const QVariantMap &row);

// Every row, each document under its "name"; of two rows of the same translated name the later
// one wins. Reads and writes no shared state, so it may run on any thread.
ClipDocuments processRawClips(const QList<QVariantMap> &rows);
// The same for the rows of a query, without making maps of them first; the columns named in
// leaveOut take no part.
ClipDocuments processRawClips(const sqlite::Rows &rows, const QSet<QString> &leaveOut = {});

// The documents of some rows, and the warnings about the rows left out.
struct TranslatedRows {
    ClipDocuments documents;
    QStringList warnings;
    NonNumbers nonNumbers;
};

// processRawClips over the rows of a query that still runs: each chunk of rows is translated on
// a worker thread as soon as it is added, and documents() joins the chunks in row order, so that
// the result is the one of processRawClips over all the rows. The columns that held no numbers
// are reported to warnings (a reporter of its own when none).
class ClipTranslation
{
public:
    explicit ClipTranslation(
        QSet<QString> leaveOut = {}, std::shared_ptr<NonNumberWarnings> warnings = {});

    // From one thread at a time, the chunks in row order.
    void add(sqlite::Rows chunk);
    // Waits for the translation of every chunk added and logs the warnings of the rows left out,
    // in row order.
    ClipDocuments documents();

private:
    QSet<QString> leaveOut_;
    std::shared_ptr<NonNumberWarnings> warnings_;
    std::vector<QFuture<TranslatedRows>> chunks_;
};

class ClipRowError : public std::runtime_error
{
public:
    explicit ClipRowError(const QString &message);
};

// The colour name of a label index; throws ClipRowError outside 0..7.
QString labelColour(qint64 index);

} // namespace kestrane::silverstack
