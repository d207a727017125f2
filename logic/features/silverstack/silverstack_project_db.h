#pragma once
// The reader of one Silverstack project database while its project is synced.
//
// The database is opened read-only, off the event loop, when the reader is made. New data is
// noticed by the change time of the database's write-ahead log ("<db>-wal"), read once a second
// (on the clock of the options) from the moment the first listener of any stream arrives: a change
// time that differs from the one before runs the queries, one at a time per stream, and so does
// the next poll once more if the time still holds (a writer's commit sets the time before readers
// can see it); after that the time holding still runs no query.
//
//   clips        the clip documents by name (see silverstack_translate.h), of the clips updated
//                after the last-update mark; translated on a worker thread
//   clipNames    the names of all clips, in name order, as Silverstack stores them
//   jobs         the activity jobs of the last 7 days by their public id
//   projectInfo  the project's name, client, director, ... (one listener)
//
// A stream passes a value on only when it differs from the one before (maps compared deeply,
// regardless of the order of their entries and of list elements). clips, clipNames and jobs keep
// their latest value, hand it to every new listener and offer it as their current value; each
// listener gets its own copy. A query that fails delivers an error; the stream carries on with
// the next change.
//
// Every value from outside (the mark, the job limit) is bound as a parameter. Rows that cannot
// be read are logged on "ISilverstackRepository" and left out (a clip) or given empty values (a
// job), so that the others still sync. Of the clips that share a name in different folders the
// one updated last is read (of equal update times the one made last), and the collision is
// logged.

#include "async/clock.h"
#include "async/stream.h"
#include "features/silverstack/silverstack_project.h"
#include "features/silverstack/silverstack_translate.h"
#include "sqlite/database.h"
#include "utils/date_time.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrane::silverstack
{

// Job maps by the job's public id.
using SilverstackJobs = QMap<QString, QVariantMap>;

struct SilverstackProjectDbOptions {
    async::Clock *clock = nullptr; // the default clock when none
    std::chrono::milliseconds pollInterval { 1000 };
    sqlite::OpenOptions open;
};

class SilverstackProjectDb
{
public:
    using Options = SilverstackProjectDbOptions;

    explicit SilverstackProjectDb(SilverstackProject project, Options options = {});
    ~SilverstackProjectDb();
    SilverstackProjectDb(const SilverstackProjectDb &) = delete;
    SilverstackProjectDb &operator=(const SilverstackProjectDb &) = delete;

    const SilverstackProject &project() const;
    bool isOpen() const;
    // Closes the connection; the change polling ends.
    QCoro::Task<> close();

    async::Stream<ClipDocuments> clips() const;
    std::optional<ClipDocuments> currentClips() const;
    async::Stream<QStringList> clipNames() const;
    std::optional<QStringList> currentClipNames() const;
    async::Stream<SilverstackJobs> jobs() const;
    std::optional<SilverstackJobs> currentJobs() const;
    async::Stream<QVariantMap> projectInfo() const;

    // Now less 7 days, in UTC, fixed at its first use.
    utils::DateTime jobLimit() const;

    // Seconds since 2001-01-01 UTC; only clips updated after it are read.
    double lastUpdate() const;
    void setLastUpdate(double seconds);

    // How many database queries ran so far, and the clip statement of the last clip query (for
    // tests and measurements).
    int queryCount() const;
    QString clipStatement() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Deep equality of document values, regardless of the order of map entries and list elements.
bool deepEqualsUnordered(const QVariant &a, const QVariant &b);
bool deepEqualsUnordered(const QVariantMap &a, const QVariantMap &b);

} // namespace kestrane::silverstack
