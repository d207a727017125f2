/*
 * Compares the local values with the cloud's as their streams deliver them and writes the
 * differences to the cloud. The shared State holds the latest pair of jobs, clips and names, so a
 * timer or a finished task can start over from fresh values. Jobs and clips go through
 * getChangedValues(), which matches documents by key and leans on valuesEqual() for single fields;
 * deletions compare names alone. Running tasks own the State through a shared_ptr, while stream
 * handlers and timers hold weak pointers, and cancelAll() marks it disposed so that late handlers
 * and timers do nothing.
 */
#include "features/transfer/silverstack_project_syncer.h"

#include "async/stream.h"
#include "async/tasks.h"
#include "logging/logger.h"
#include "utils/list_workers.h"
#include "utils/loggers.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using jobs::JobChanges;
using jobs::JobInfo;
using jobs::JobNotification;

constexpr std::chrono::microseconds kJobSaveInterval = 15s;
// Counted from a job's start: one that began 25 hours ago ends without a notification, while one
// without a start date is not held to this limit.
constexpr std::chrono::microseconds kNotificationAge = 24h;
constexpr async::Duration kRetryDelay = 5s;
constexpr async::Duration kDeletionConfirmDelay = 5s;
constexpr qsizetype kMaxRecentNotifications = 20;
constexpr qsizetype kMinDeletionCap = 20;

logging::Logger &silverstackProjectSyncerLog()
{
    return utils::logger(utils::kSilverstackProjectSyncerLogger);
}

bool isNumber(const QVariant &value)
{
    return utils::isInteger(value) || utils::isFloatingPoint(value);
}

// Declared ahead because lists and maps compare their elements through it, and it compares lists
// and maps through them, so nested values are followed down.
bool valuesEqual(const QVariant &a, const QVariant &b);

// Equal texts, found by their bytes: the keys and texts of documents are mostly short, and
// shared when they come from one place.
bool sameText(const QString &a, const QString &b)
{
    // The size test comes first so that memcmp stays within both buffers; texts that share one
    // buffer are settled by the pointer test.
    return a.size() == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

bool listsEqual(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!valuesEqual(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool mapsEqual(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    // Both maps are sorted, so equal maps meet the same key at each step. Here a null field and a
    // missing one differ, since the sizes do, unlike at the top level of a document, where
    // changedFields() treats them alike.
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !valuesEqual(ia.value(), ib.value()))
            return false;
    }
    return true;
}

// Reads the value in place, without a conversion. T must be exactly the type the variant holds;
// valuesEqual() calls it only after its switch has matched that type.
template <typename T>
const T &held(const QVariant &value)
{
    return *static_cast<const T *>(value.constData());
}

bool valuesEqual(const QVariant &a, const QVariant &b)
{
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    // Most fields of an unchanged clip hold the same kind on both sides: compare them in place,
    // without the copies the conversions below make.
    if (ta == tb) {
        switch (ta) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return true;
        case QMetaType::QString:
            return sameText(held<QString>(a), held<QString>(b));
        case QMetaType::Bool:
            return held<bool>(a) == held<bool>(b);
        case QMetaType::Int:
            return held<int>(a) == held<int>(b);
        case QMetaType::LongLong:
            return held<qlonglong>(a) == held<qlonglong>(b);
        case QMetaType::Double:
            return held<double>(a) == held<double>(b);
        case QMetaType::QVariantList:
            return listsEqual(held<QVariantList>(a), held<QVariantList>(b));
        case QMetaType::QVariantMap:
            return mapsEqual(held<QVariantMap>(a), held<QVariantMap>(b));
        default:
            break;
        }
    }
    // From here on the types differ or have no case above. An absent side equals only another
    // absent one, so this is settled before the conversions below could turn a null into 0 or an
    // empty list.
    const bool absentA = utils::isAbsent(a);
    const bool absentB = utils::isAbsent(b);
    if (absentA || absentB)
        return absentA && absentB;
    const bool numberA = isNumber(a);
    const bool numberB = isNumber(b);
    if (numberA || numberB) {
        if (!(numberA && numberB))
            return false;
        // Two integers of different width are compared as whole numbers, since a double cannot
        // hold every 64-bit value exactly. An integer against a double is compared as doubles, so
        // 25 equals 25.0.
        if (utils::isInteger(a) && utils::isInteger(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    const bool listA = utils::isList(a);
    const bool listB = utils::isList(b);
    if (listA || listB)
        return listA && listB && listsEqual(a.toList(), b.toList());
    if (utils::isMap(a) && utils::isMap(b))
        return mapsEqual(a.toMap(), b.toMap());
    return a == b;
}

// The fields of document that differ from cloud (both sorted by key).
QVariantMap changedFields(const QVariantMap &document, const QVariantMap &cloud)
{
    // One pass over both maps, relying on their common key order. With the document {a: 1, b: 2,
    // d: null} and the cloud {a: 1, b: 3, c: 4}, a is equal, b is taken, c is skipped on the way
    // to d, and the null d matches the missing field: the result is {b: 2}.
    QVariantMap changed;
    auto other = cloud.cbegin();
    const auto otherEnd = cloud.cend();
    // Stands for a field the cloud lacks. It is a named constant so that the choice in the
    // comparison below yields a reference and copies no variant.
    static const QVariant absent;
    for (auto it = document.cbegin(); it != document.cend(); ++it) {
        // Mostly both hold the same keys, so the next cloud key is the one.
        if (other == otherEnd || !sameText(other.key(), it.key())) {
            while (other != otherEnd && other.key() < it.key())
                ++other;
        }
        const bool inCloud = other != otherEnd && sameText(other.key(), it.key());
        if (!valuesEqual(it.value(), inCloud ? other.value() : absent))
            changed.insert(changed.cend(), it.key(), it.value());
        if (inCloud)
            ++other;
    }
    return changed;
}

// The clip document id of a clip name as Silverstack stores it: without its extension.
QString documentIdOfClipName(const QString &name)
{
    // A dot counts only in the last path segment: "A001.mov" gives "A001", while "card.1/A001"
    // stays whole. Only the last extension goes, so "A001.x.mov" gives "A001.x".
    const qsizetype segment = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= segment ? name.left(dot) : name;
}

// Jobs in these states are still on their way, so no notification is sent. A state that is not
// listed counts as an end, even an unfamiliar one, and jobNotificationBody() has a wording for it.
bool isIntermediateState(QStringView state)
{
    using namespace jobs::job_states;
    for (const QLatin1StringView s :
        { kScheduled, kStarted, kWillSuspend, kWillResume, kSuspended, kPaused, kDoNotQueue }) {
        if (state == s)
            return true;
    }
    return false;
}

} // namespace

QString jobTypeWords(jobs::JobType type)
{
    const QString name = jobs::jobTypeName(type);
    QStringList words;
    QString word;
    for (const QChar c : name) {
        // Each capital starts a new word, so capitals in a row come apart: "ABJob" gives "A b
        // job".
        if (c.isUpper() && !word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        word += c;
    }
    if (!word.isEmpty())
        words.append(word);
    for (qsizetype i = 0; i < words.size(); ++i) {
        words[i] = words[i].toLower();
        if (i == 0 && !words[i].isEmpty())
            words[i][0] = words[i][0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

// The type "CopyJob" with the name "A001" and the state kFinishedSuccessfully gives "Copy job A001
// finished successfully". A missing name or state counts as empty text.
QString jobNotificationBody(const JobInfo &job)
{
    using namespace jobs::job_states;
    const QString state = job.stateidentifier.value_or(QString());
    QString ending;
    if (state == kFinishedSuccessfully)
        ending = QStringLiteral(" finished successfully");
    else if (state == kFinishedUnsuccessfully)
        ending = QStringLiteral(" failed");
    else if (state == kAborted)
        ending = QStringLiteral(" aborted");
    else {
        // Other states are named as they stand, except that the first kPrefix in them becomes
        // "to".
        QString rest = state;
        const qsizetype at = rest.indexOf(kPrefix);
        if (at >= 0)
            rest.replace(at, kPrefix.size(), QStringLiteral("to"));
        ending = QLatin1Char(' ') + rest;
    }
    return jobTypeWords(job.type) + QLatin1Char(' ') + job.name.value_or(QString()) + ending;
}

// Has to be owned by a shared_ptr before a sync method is called, because those use
// shared_from_this(). It can outlive the syncer while a task still runs.
struct SilverstackProjectSyncer::State : std::enable_shared_from_this<State> {
    // Not owned: the repository has to stay alive as long as a job task may run, which can be
    // longer than the syncer lives.
    jobs::IJobsRepository *jobs = nullptr;
    std::shared_ptr<IKestraneDb> kestraneDb;
    std::shared_ptr<silverstack::SilverstackProjectDb> projectDb;
    SyncProject project;
    async::Clock *clock = nullptr;

    std::vector<async::Subscription> subscriptions;
    bool disposed = false;

    // When the last job write ended, at first the time of construction. Job changes without a new
    // state wait on it.
    async::TimePoint lastJobSave;
    bool jobSaveRunning = false;
    QList<JobNotification> recent;
    // Local documents first, the cloud's second, as in the clip and name pairs below.
    std::optional<std::pair<CloudDocuments, CloudDocuments>> latestJobs;
    async::TimerHandle heldBackJobs;

    std::optional<std::pair<CloudDocuments, CloudDocuments>> latestClips;
    async::TimerHandle clipRetry;

    std::optional<std::pair<QStringList, QStringList>> latestNames;
    // The local list of the last evaluation; a deletion needs to meet the same list again. It is
    // unset at first, so the first list cannot match.
    std::optional<QStringList> previousNames;
    bool deletionRunning = false;
    // Set when an evaluation is asked for during a deletion. However many are asked for,
    // runDeletion() makes up for them with one.
    bool deletionPending = false;
    async::TimerHandle deletionConfirm;

    explicit State(SyncProject p)
        : project(std::move(p))
    {
    }

    const QString &projectId() const { return project.KestraneProject().id; }

    // A handler of a stream's values that hands each value, with the state, to handle while the
    // syncer lives and is not disposed.
    template <typename T, typename Handle> auto whileLive(Handle handle)
    {
        // The State keeps the subscriptions, so a handler with a strong pointer could keep the
        // State alive for good. The lock taken for each value holds it just while handle runs.
        std::weak_ptr<State> weak = shared_from_this();
        return [weak, handle](const T &value) {
            auto s = weak.lock();
            if (s && !s->disposed)
                handle(*s, value);
        };
    }

    // --- project information

    void syncProjectInfo()
    {
        subscriptions.push_back(
            async::combineLatest(
                [](const QVariantMap &local, const QVariantMap &cloud) {
                    // A field that only the cloud has enters the diff too, with an invalid value.
                    // Keys other than these two are not looked at.
                    QVariantMap diff;
                    for (const char *key : { "name", "client" }) {
                        const QString k = QString::fromLatin1(key);
                        if (!valuesEqual(local.value(k), cloud.value(k)))
                            diff.insert(k, local.value(k));
                    }
                    return diff;
                },
                projectDb->projectInfo(), kestraneDb->projectInfo())
                .listen(whileLive<QVariantMap>([](State &s, const QVariantMap &diff) {
                    if (diff.isEmpty())
                        return;
                    silverstackProjectSyncerLog().info(QStringLiteral("Saving project changes: ") + utils::textOf(diff));
                    async::startDetached(s.kestraneDb->saveProjectInfo(diff));
                })));
    }

    // --- jobs

    void syncJobs()
    {
        subscriptions.push_back(
            async::combineLatest(
                [](const silverstack::SilverstackJobs &local, const CloudDocuments &cloud) {
                    return std::make_pair(local, cloud);
                },
                projectDb->jobs(), kestraneDb->jobs())
                .listen(whileLive<std::pair<CloudDocuments, CloudDocuments>>(
                    [](State &s, const std::pair<CloudDocuments, CloudDocuments> &pair) {
                        // Stored before the comparison, because the timer for held back changes
                        // compares this pair anew.
                        s.latestJobs = pair;
                        s.startJobChanges();
                    })));
    }

    void startJobChanges()
    {
        if (!latestJobs)
            return;
        JobChanges changes = getChangedValues(*latestJobs);
        if (changes.isEmpty())
            return;
        // The local jobs of the same comparison go along: notifications need whole jobs, while the
        // changes hold only the fields that differ.
        async::startDetached(handleJobChanges(shared_from_this(), std::move(changes), latestJobs->first));
    }

    // A change that the 15-second rule held back is written once the 15 seconds are over.
    void scheduleHeldBackJobs()
    {
        // One timer also serves changes held back later, as it compares whatever pair is the
        // latest when it fires.
        if (heldBackJobs.isActive() || disposed)
            return;
        // The extra millisecond is there because handleJobChanges() asks for more than 15 seconds.
        // With the last save at 100 s and now at 106 s the wait is 9.001 s; a time already past
        // still gives 1 ms. Rounding up below keeps the timer from firing early.
        const auto due = lastJobSave + kJobSaveInterval + 1ms;
        const auto wait = std::max<std::chrono::microseconds>(due - clock->now(), 1ms);
        std::weak_ptr<State> weak = shared_from_this();
        heldBackJobs = clock->singleShot(
            std::chrono::ceil<async::Duration>(wait), [weak] {
                if (auto s = weak.lock(); s && !s->disposed)
                    s->startJobChanges();
            });
    }

    // Writes first and notifies afterwards, so a write that throws ends the call before a
    // notification goes out. The parameters are taken by value because the coroutine still reads
    // them after it was suspended.
    static QCoro::Task<void> handleJobChanges(
        std::shared_ptr<State> s, JobChanges changes, silverstack::SilverstackJobs jobs)
    {
        if (s->jobSaveRunning) {
            silverstackProjectSyncerLog().info(QStringLiteral("Jobs save already running."));
            co_return;
        }
        s->jobSaveRunning = true;
        // The flag covers the notifications as well as the write, and falls also when one of them
        // throws. A plain pointer is enough, since the parameter s outlives the coroutine's
        // locals.
        const auto ended = qScopeGuard([state = s.get()] { state->jobSaveRunning = false; });

        // Strictly more than 15 seconds. As the count begins at construction, changes without a
        // new state are held back during the first 15 seconds as well.
        const bool due = s->clock->now() - s->lastJobSave > kJobSaveInterval;
        const QString stateKey = QStringLiteral("stateidentifier");
        JobChanges selection;
        bool heldBack = false;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // A job whose state changed is written with all its changed fields; the other jobs of
            // the same call still wait for the interval.
            if (due || it.value().contains(stateKey))
                selection.insert(it.key(), it.value());
            else
                heldBack = true;
        }
        if (!selection.isEmpty()) {
            co_await s->jobs->batchUpdateJobs(s->projectId(), selection);
            // Set after the write and before the held back jobs are scheduled, so their wait
            // counts from here. A write of state changes alone restarts the 15 seconds too.
            s->lastJobSave = s->clock->now();
        }
        if (heldBack)
            s->scheduleHeldBackJobs();

        // Changes with a new state are in the selection whether the save was due or not, so a job
        // is written before it is announced.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (!it.value().contains(stateKey))
                continue;
            const auto found = jobs.constFind(it.key());
            if (found == jobs.cend())
                throw std::runtime_error(
                    (QStringLiteral("The changed job ") + it.key()
                        + QStringLiteral(" is not among the jobs read"))
                        .toStdString());
            const JobInfo job = JobInfo::fromJson(*found);
            if (job.startDate) {
                const auto started = std::chrono::microseconds(job.startDate->microsecondsSinceEpoch());
                // Both sides must count from the same epoch. Without this limit, a first
                // comparison with a cloud that lacks old jobs would announce jobs that ended long
                // ago.
                if (started < s->clock->now().time_since_epoch() - kNotificationAge)
                    continue;
            }
            if (isIntermediateState(job.stateidentifier.value_or(QString())))
                continue;
            const JobNotification notification {
                s->project.KestraneProject().name, jobNotificationBody(job)
            };
            // The same change can come again while the cloud's stream has not yet brought the
            // written state, so the notification itself is checked against those already sent.
            if (s->recent.contains(notification)) {
                silverstackProjectSyncerLog().info(
                    QStringLiteral("Duplicate notification was not sent: ") + notification.toString());
                continue;
            }
            co_await s->jobs->sendNotification(notification);
            // Recorded only after the send has returned, so one that threw can still be sent by a
            // later call.
            s->recent.prepend(notification);
            while (s->recent.size() > kMaxRecentNotifications)
                s->recent.removeLast();
        }
    }

    // --- clips

    void syncClips()
    {
        // This subscription brings the clips with their fields and only saves: clips that the
        // cloud alone holds are ignored by the comparison. Deleting them is left to the second
        // one, which works on names.
        subscriptions.push_back(
            async::combineLatest(
                [](const silverstack::ClipDocuments &local, const CloudDocuments &cloud) {
                    return std::make_pair(local, cloud);
                },
                projectDb->clips(), kestraneDb->clips())
                .listen(whileLive<std::pair<CloudDocuments, CloudDocuments>>(
                            [](State &s, const std::pair<CloudDocuments, CloudDocuments> &pair) {
                                s.latestClips = pair;
                                s.saveClips();
                            }),
                    [](std::exception_ptr error) {
                        silverstackProjectSyncerLog().severe(QStringLiteral("Clips sync failed"), error);
                    }));
        subscriptions.push_back(
            async::combineLatest(
                [](const QStringList &local, const CloudDocuments &cloud) {
                    return std::make_pair(local, cloud.keys());
                },
                projectDb->clipNames(), kestraneDb->clips())
                .listen(whileLive<std::pair<QStringList, QStringList>>(
                            [](State &s, const std::pair<QStringList, QStringList> &pair) {
                                s.latestNames = pair;
                                s.evaluateDeletions();
                            }),
                    [](std::exception_ptr error) {
                        silverstackProjectSyncerLog().severe(QStringLiteral("Clip deletion failed"), error);
                    }));
    }

    void saveClips()
    {
        if (!latestClips || disposed)
            return;
        // This save takes the latest pair, so a retry still waiting would only repeat it.
        clipRetry.cancel();
        // QCoro starts the task at once, and the coroutine lives on without its Task object, so
        // dropping that does not stop the save. An empty set of changes is passed on too, unlike
        // for jobs.
        static_cast<void>(runClipSave(shared_from_this(), getChangedValues(*latestClips)));
    }

    static QCoro::Task<void> runClipSave(std::shared_ptr<State> s, CloudDocuments changes)
    {
        // Nobody awaits this task, so an error has to be dealt with here.
        try {
            co_await s->kestraneDb->saveClipsInfo(std::move(changes));
        } catch (...) {
            silverstackProjectSyncerLog().severe(QStringLiteral("Saving the clips failed; trying again"),
                std::current_exception());
            // The syncer may have been disposed while the save ran. cancelAll() is then already
            // over and would not reach a timer started now.
            if (s->disposed)
                co_return;
            std::weak_ptr<State> weak = s;
            // The retry goes through saveClips(), which compares again instead of repeating the
            // failed changes. While saves keep failing, this goes on every 5 seconds without a
            // limit.
            s->clipRetry = s->clock->singleShot(kRetryDelay, [weak] {
                if (auto state = weak.lock())
                    state->saveClips();
            });
        }
    }

    // Runs for new names, from the confirm timer and after a deletion during which it was asked
    // for. It ends in a deletion only when the local list equals the one of the evaluation before.
    void evaluateDeletions()
    {
        if (!latestNames || disposed)
            return;
        if (deletionRunning) {
            deletionPending = true;
            return;
        }
        const auto &[local, cloud] = *latestNames;
        if (local.isEmpty()) {
            if (!cloud.isEmpty())
                silverstackProjectSyncerLog().warning(QStringLiteral("Silverstack lists no clips while the cloud holds "
                                             "%1: nothing is deleted")
                                  .arg(cloud.size()));
            // Remembered like other lists, so the first filled list after an empty one has to be
            // confirmed again.
            previousNames = local;
            return;
        }
        QSet<QString> present;
        present.reserve(local.size());
        // Names that differ only in their extension share one id: with "A001.mov" and "A001.wav"
        // listed, the cloud's "A001" stays as long as one of them remains.
        for (const QString &name : local)
            present.insert(documentIdOfClipName(name));
        QStringList missing;
        for (const QString &id : cloud) {
            if (!present.contains(id))
                missing.append(id);
        }
        if (missing.isEmpty()) {
            // A list with nothing missing counts as seen as well. When the cloud later gains an id
            // that this same list lacks, the id is deleted without a second look.
            previousNames = local;
            return;
        }
        // The order counts too: the same names in another order are a new list and start the wait
        // again.
        if (previousNames != local) {
            // A list seen for the first time may come from a database that is being written:
            // look again before anything is deleted.
            previousNames = local;
            std::weak_ptr<State> weak = shared_from_this();
            deletionConfirm = clock->singleShot(kDeletionConfirmDelay, [weak] {
                if (auto s = weak.lock())
                    s->evaluateDeletions();
            });
            return;
        }
        // With 40 clips in the cloud the cap is 20, with 200 it is 50: of 60 missing clips the
        // first 50 in id order go, and the other 10 are left to a later evaluation.
        const qsizetype cap = std::max<qsizetype>(kMinDeletionCap, cloud.size() / 4);
        if (missing.size() > cap) {
            silverstackProjectSyncerLog().warning(QStringLiteral("Deletion cap reached: deleting %1 of the %2 clips that "
                                         "Silverstack no longer lists")
                              .arg(cap)
                              .arg(missing.size()));
            missing = missing.first(cap);
        }
        // Set before the task is started, because the task runs at once up to its first wait and
        // clears the flag itself at its end.
        deletionRunning = true;
        static_cast<void>(runDeletion(shared_from_this(), std::move(missing)));
    }

    static QCoro::Task<void> runDeletion(std::shared_ptr<State> s, QStringList names)
    {
        try {
            co_await s->kestraneDb->deleteClips(std::move(names));
        } catch (...) {
            silverstackProjectSyncerLog().severe(QStringLiteral("Deleting clips failed"), std::current_exception());
        }
        // Reached after a failure as well, as otherwise no deletion could start again. No timer
        // repeats a failed one; its clips are found missing again at the next evaluation.
        s->deletionRunning = false;
        // The mark is cleared before the call, since evaluateDeletions() can start a new deletion
        // during which it is set again.
        if (std::exchange(s->deletionPending, false))
            s->evaluateDeletions();
    }

    // Marks the State before it cancels, so a handler or task that still gets its turn sees it.
    // Writes already under way are not stopped. It runs twice when dispose() comes before the
    // destructor.
    void cancelAll()
    {
        disposed = true;
        for (async::Subscription &subscription : subscriptions)
            subscription.cancel();
        heldBackJobs.cancel();
        clipRetry.cancel();
        deletionConfirm.cancel();
    }
};

SilverstackProjectSyncer::SilverstackProjectSyncer(jobs::IJobsRepository &jobs,
    std::shared_ptr<IKestraneDb> kestraneDb,
    std::shared_ptr<silverstack::SilverstackProjectDb> projectDb, SyncProject project)
    : d(std::make_shared<State>(std::move(project)))
{
    // The fields are filled before the first subscription because the handlers use them, and the
    // clock before lastJobSave, which is read from it.
    d->jobs = &jobs;
    d->kestraneDb = std::move(kestraneDb);
    d->projectDb = std::move(projectDb);
    d->clock = &async::defaultClock();
    d->lastJobSave = d->clock->now();
    d->syncProjectInfo();
    d->syncJobs();
    d->syncClips();
}

SilverstackProjectSyncer::~SilverstackProjectSyncer()
{
    // Does not call close() on the local reader; only dispose() does, since closing has to be
    // awaited.
    d->cancelAll();
}

namespace
{

// The changes of the local documents from first to last (both of local).
CloudDocuments changesOfRange(CloudDocuments::const_iterator first,
    CloudDocuments::const_iterator last, const CloudDocuments &cloud, bool walk)
{
    // Only reads its input, so several threads can run it on the same maps. With walk, the cloud's
    // iterator moves forward beside the local one, and lowerBound() starts it at this range
    // instead of at the beginning of the map.
    CloudDocuments changes;
    if (first == last)
        return changes;
    auto found = walk ? cloud.lowerBound(first.key()) : cloud.cend();
    for (auto it = first; it != last; ++it) {
        if (walk) {
            while (found != cloud.cend() && found.key() < it.key())
                ++found;
        } else {
            found = cloud.constFind(it.key());
        }
        if (found == cloud.cend() || found.key() != it.key()) {
            // A document the cloud lacks is taken whole, null fields included, unless it has no
            // fields.
            if (!it.value().isEmpty())
                changes.insert(changes.cend(), it.key(), it.value());
            continue;
        }
        QVariantMap changed = changedFields(it.value(), *found);
        // The keys come in ascending order, so the end is the right hint and the insert needs no
        // search.
        if (!changed.isEmpty())
            changes.insert(changes.cend(), it.key(), std::move(changed));
    }
    return changes;
}

// Lists shorter than this are compared on the calling thread alone.
constexpr qsizetype kClipsPerPart = 5000;

} // namespace

CloudDocuments SilverstackProjectSyncer::getChangedValues(
    const std::pair<CloudDocuments, CloudDocuments> &pair)
{
    // With 8000 clips in the cloud, 1000 or more local ones are walked, and fewer are looked up
    // one by one.
    const auto &[local, cloud] = pair;
    // Both maps are ordered by clip name: for a full list one walk through each; for a few
    // changed clips a lookup each.
    const bool walk = local.size() * 8 >= cloud.size();
    // The division rounds down, so 9999 clips still make one part and 10000 make two, if the pool
    // has a thread for it. The added one is the calling thread.
    const qsizetype parts = std::min<qsizetype>(
        local.size() / kClipsPerPart, utils::listWorkers().maxThreadCount() + 1);
    if (parts <= 1)
        return changesOfRange(local.cbegin(), local.cend(), cloud, walk);

    // A long list in parts side by side, the first on this thread; joined in name order.
    std::vector<CloudDocuments::const_iterator> bounds { local.cbegin() };
    // Rounded up, so a remainder shortens the last part: 17000 clips in three parts give 5667,
    // 5667 and 5666.
    const qsizetype size = (local.size() + parts - 1) / parts;
    for (qsizetype i = 1; i < parts; ++i)
        bounds.push_back(std::next(bounds.back(), size));
    bounds.push_back(local.cend());
    std::vector<QFuture<CloudDocuments>> others;
    // The workers hold iterators and a reference into the caller's pair, so the results have to be
    // collected before this call returns.
    for (size_t i = 1; i + 1 < bounds.size(); ++i)
        others.push_back(QtConcurrent::run(&utils::listWorkers(),
            [first = bounds[i], last = bounds[i + 1], &cloud, walk] {
                return changesOfRange(first, last, cloud, walk);
            }));
    CloudDocuments changes = changesOfRange(bounds[0], bounds[1], cloud, walk);
    for (QFuture<CloudDocuments> &part : others) {
        const CloudDocuments more = part.takeResult();
        // The keys of each part follow those of the part before, so appending keeps the map in
        // order.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            changes.insert(changes.cend(), it.key(), it.value());
    }
    return changes;
}

QCoro::Task<void> SilverstackProjectSyncer::handleJobChanges(
    jobs::JobChanges changes, silverstack::SilverstackJobs jobs)
{
    // Takes the same path as values from the streams, so it returns without writing while another
    // job save runs.
    co_await State::handleJobChanges(d, std::move(changes), std::move(jobs));
}

QCoro::Task<void> SilverstackProjectSyncer::dispose()
{
    // Held in the coroutine's frame, so the State stays alive while the reader closes even if the
    // syncer is destroyed meanwhile.
    std::shared_ptr<State> s = d;
    s->cancelAll();
    co_await s->projectDb->close();
}

QList<jobs::JobNotification> SilverstackProjectSyncer::recentNotifications() const
{
    // Returns a copy, which notifications sent later do not change.
    return d->recent;
}

} // namespace kestrane::transfer
