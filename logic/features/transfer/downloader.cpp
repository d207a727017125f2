/*
 * Turns the machine's file list and the local folder's list into downloads and completion marks.
 * Each new pair of lists goes through Core::handleFiles, which sorts the queued files into those
 * to mark, those to wait for and those to fetch; work() then starts worker coroutines that drain
 * the shared queue. A worker hands each result to handleOutcome, which marks the file or sets its
 * retry pause and plans again over the last lists. All of this state lives in Core, which running
 * coroutines keep alive after the Downloader is gone, while timers and subscriptions hold it only
 * weakly.
 */
#include "features/transfer/downloader.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/transfer/stall_watch.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfer_pause.h"
#include "firebase/core/remote_error.h"
#include "http/file_fetcher.h"
#include "http/http_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/system_uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;

// The base of every wait here: the flat pause after a network failure, the pause that doubles
// after a counted failure, and the wait before a failed completion mark is tried again.
constexpr async::Duration kFirstRetryPause = 60s;
// A stop lets running downloads end for this long, then aborts them.
constexpr async::Duration kStopGrace = 5s;
// A download that receives nothing for this long is aborted and tried again later.
constexpr async::Duration kStallLimit = 60s;

logging::Logger &downloaderLog()
{
    return utils::logger(utils::kDownloaderLogger);
}

// Names a partial file with 32 characters drawn from 62 letters and digits. The name takes nothing
// from the file's path, so slashes or odd characters in a path cannot affect it, and parallel
// downloads practically never meet on one name.
QString randomName()
{
    static const QString alphabet
        = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString name;
    name.reserve(32);
    for (int i = 0; i < 32; ++i)
        name.append(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size())));
    return name;
}

// Whether the failure is one of the network (no answer, or none in time): such an attempt does
// not count against the file.
bool isNetworkFailure(const std::exception &e)
{
    // Two families of errors are recognised by their dynamic type. Any other exception, such as
    // the runtime_error download() throws for a failed move, gives false and therefore counts
    // against the file.
    if (const auto *http = dynamic_cast<const http::HttpError *>(&e))
        return http->kind() == http::HttpError::Kind::Connection
            || http->kind() == http::HttpError::Kind::Timeout;
    if (const auto *remote = dynamic_cast<const firebase::RemoteError *>(&e))
        return remote->status() == firebase::RemoteStatus::Network
            || remote->status() == firebase::RemoteStatus::Timeout;
    return false;
}

// Moves from over to, replacing an older copy there, in one step.
bool replace(const QString &from, const QString &to)
{
    // On POSIX systems rename swaps the target in one step as long as both paths are in one file
    // system; the partial folder lies below the project folder, which serves this. A reader of the
    // target sees the old file or the whole new one, never a part.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

struct Outcome {
    TransferFile file; // status completed or error
    // Also set for downloads that stalled or were given up by a stop, so it really tells
    // handleOutcome to leave the error count alone and use the flat pause.
    bool networkFailure = false;
};

} // namespace

// Worker and mark coroutines each hold a shared pointer to this object. The repository and the
// clock are held by reference, so both have to outlive the last of these coroutines and not just
// the Downloader.
struct Downloader::Core : std::enable_shared_from_this<Core> {
    QString projectId;
    QString dir;
    ITransfersRepository &transfers;
    QString userId;
    QString machineId;
    async::Clock &clock;

    std::map<QString, TransferFile> queue; // by filePath, in code-unit order
    // Paths a worker has taken and not yet finished. Together with the queue it keeps a planning
    // step from fetching one path twice at the same time.
    QSet<QString> active;
    // Set by stop() and by the machine's switch, cleared by start() and the switch. Unlike it,
    // disposed is final: nothing resets it.
    bool stopped = false;
    bool disposed = false;
    // The stop's grace has passed: downloads that still run place no file any more.
    bool abandoned = false;
    // Worker coroutines that have not ended. It limits new ones in work() and is the number stop()
    // waits on.
    int workers = 0;
    StallWatch stalls;
    // When a failed file may be tried again.
    QHash<QString, async::MonotonicTime> retryAfter;
    QSet<QString> refused; // paths that would leave the folder, logged once
    // Files this downloader placed, with the listed change time (ms) they were placed for: until
    // the cloud's list says completed and the local listing shows them, a list that still names
    // one as queued must not fetch it again.
    QHash<QString, qint64> placed;
    // Paths whose mark as completed is under way, and those whose last mark failed: a failed mark
    // is tried again at a planning step a pause later.
    QSet<QString> marking;
    QSet<QString> unmarked;
    async::TimerHandle markRetryTimer;
    // The input of the latest planning step, kept so that the retry timers and a failed download
    // can plan again without waiting for the repository to send a list.
    QList<TransferFile> lastMachineFiles;
    QList<TransferFile> lastLocalFiles;
    async::TimerHandle replanTimer;
    async::Subscription enabledSubscription;
    async::Subscription listsSubscription;
    // One fetcher (a thread of its own) for each worker, kept for the worker's next file.
    std::vector<std::unique_ptr<http::FileFetcher>> idleFetchers;

    Core(QString id, QString folder, ITransfersRepository &t, QString user, QString machine,
        async::Clock &c)
        : projectId(std::move(id))
        , dir(std::move(folder))
        , transfers(t)
        , userId(std::move(user))
        , machineId(std::move(machine))
        , clock(c)
        , stalls(c, kStallLimit)
    {
    }

    QString tmpDir() const { return dir + QStringLiteral("/.tmp"); }

    void cleanTmpDir()
    {
        // Called before the lists are followed, so no download of this object has a partial file
        // here yet. Whatever is found was left behind earlier.
        QDir tmp(tmpDir());
        if (!tmp.exists())
            return;
        for (const QFileInfo &entry : tmp.entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // A link to a folder is removed as a link. Treating it as a folder would delete the
            // contents of the place it points to.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void handleFiles(const QList<TransferFile> &machineFiles, const QList<TransferFile> &local)
    {
        // The lists are remembered even when the step ends early below, so a later replay works on
        // the newest ones.
        lastMachineFiles = machineFiles;
        lastLocalFiles = local;
        // An empty list would make the progress below divide by zero; it also leaves the queue as
        // it is.
        if (machineFiles.isEmpty() || disposed)
            return;
        qint64 completed = 0;
        for (const TransferFile &f : machineFiles)
            completed += f.status == TransferStatus::completed ? 1 : 0;
        // The share is taken over the whole list, whatever state its files are in: 3 completed of
        // 4 gives 100.0 / 4 * 3 = 75.
        async::startDetached(transfers.updateProgress(
            100.0 / double(machineFiles.size()) * double(completed), projectId, machineId, userId));

        // Counts how often each path occurs locally, since the hash by path keeps just the last
        // entry. Only a path seen exactly once may pass as present below.
        QHash<QString, int> localCount;
        QHash<QString, TransferFile> localByPath;
        for (const TransferFile &f : local) {
            ++localCount[f.filePath];
            localByPath.insert(f.filePath, f);
        }
        const async::MonotonicTime now = clock.monotonicNow();
        std::optional<async::MonotonicTime> nextRetry;
        for (const TransferFile &file : machineFiles) {
            if (file.status != TransferStatus::queued || file.errorCount >= kMaxErrors)
                continue;
            const bool haveLocal = localCount.value(file.filePath) == 1;
            const TransferFile localFile = localByPath.value(file.filePath);
            // Same change time to the millisecond and same size stand for the same content;
            // nothing is read or hashed. This is why download() sets the listed change time on a
            // placed file.
            const bool complete = haveLocal
                && localFile.modificationTime.millisecondsSinceEpoch()
                    == file.modificationTime.millisecondsSinceEpoch()
                && localFile.bytes == file.bytes;
            // The placement holds only for the change time it was made for. If a file was placed
            // for 1000 ms and the list now names 2000 ms, the comparison fails and the newer
            // content is fetched.
            const auto here = placed.constFind(file.filePath);
            const bool placedHere = here != placed.constEnd()
                && *here == file.modificationTime.millisecondsSinceEpoch();
            // A complete local file is marked even if this object never placed it, for example
            // after a restart. A placed file whose mark failed is marked again here without
            // waiting for the local listing to show it.
            if (complete || (placedHere && unmarked.contains(file.filePath))) {
                markFinished(file.filePath);
                continue;
            }
            if (placedHere)
                continue; // placed, its mark under way
            if (queue.count(file.filePath) || active.contains(file.filePath))
                continue;
            const auto pause = retryAfter.constFind(file.filePath);
            // The file stays out of the queue until its pause is over. The earliest end among all
            // paused files is kept: with pauses ending in 40 s and 90 s, the timer below is set
            // for the 40 s one, and that step then sets the next.
            if (pause != retryAfter.constEnd() && *pause > now) {
                if (!nextRetry || *pause < *nextRetry)
                    nextRetry = *pause;
                continue;
            }
            queue.insert_or_assign(file.filePath, file);
        }
        if (nextRetry) {
            std::weak_ptr<Core> weak = weak_from_this();
            // The cast may cut off a fraction, so one millisecond is added; otherwise the timer
            // could fire just before the pause ends and find the file still paused. The weak
            // pointer lets Core go while the timer is pending.
            replanTimer = clock.singleShot(
                std::chrono::duration_cast<async::Duration>(*nextRetry - now) + 1ms, [weak] {
                    if (auto self = weak.lock())
                        self->handleFiles(self->lastMachineFiles, self->lastLocalFiles);
                });
        }
        work();
    }

    void work()
    {
        // Stopping and disposing are checked here and again after each file in worker(), so a
        // planning step may fill the queue while stopped without starting anything.
        while (workers < kWorkers && !queue.empty() && !stopped && !disposed) {
            // Counted before the coroutine is started, because it runs at once up to its first
            // real wait. A refused path ends without waiting and comes back here through
            // handleOutcome, and the limit must already include this worker.
            ++workers;
            TransferFile first = takeFirst();
            async::startDetached(worker(shared_from_this(), std::move(first)));
        }
    }

    TransferFile takeFirst()
    {
        // The queue must not be empty. The path goes from the queue to the active set with no wait
        // in between, so a planning step finds it in one of them. The map's order makes the
        // smallest path go first.
        TransferFile file = queue.begin()->second;
        queue.erase(queue.begin());
        active.insert(file.filePath);
        return file;
    }

    // Static, with Core passed as a shared pointer, so that the coroutine's frame owns it across
    // every wait.
    static QCoro::Task<void> worker(std::shared_ptr<Core> self, TransferFile file)
    {
        std::unique_ptr<http::FileFetcher> fetcher;
        // A fetcher is taken out of the idle list for as long as the worker runs, so no two
        // workers share one. The number of fetchers never exceeds the highest number of workers
        // that ran together.
        if (self->idleFetchers.empty()) {
            fetcher = std::make_unique<http::FileFetcher>();
        } else {
            fetcher = std::move(self->idleFetchers.back());
            self->idleFetchers.pop_back();
        }
        for (;;) {
            // The callbacks below hold this raw pointer. It stays valid because the fetcher
            // belongs to this frame and the watch is forgotten before the fetcher is handed on.
            http::FileFetcher *running = fetcher.get();
            self->stalls.watch(
                file.filePath, [running] { return running->received(); },
                [running, path = file.filePath] {
                    downloaderLog().warning(QStringLiteral("Aborting the download of ") + path);
                    running->abort();
                });
            Outcome outcome = co_await self->download(*fetcher, file);
            // Comes after the download has ended, since its error branch asks the watch whether
            // this path stalled.
            self->stalls.forget(file.filePath);
            // Has to precede handleOutcome: its planning step skips active paths, so a failed file
            // still listed here would get no retry timer.
            self->active.remove(file.filePath);
            self->handleOutcome(std::move(outcome));
            if (self->queue.empty() || self->stopped || self->disposed)
                break;
            // The worker goes on with the next file without touching the worker count, which keeps
            // the slot occupied between files.
            file = self->takeFirst();
        }
        self->idleFetchers.push_back(std::move(fetcher));
        // Lowered last, when the fetcher is back in the idle list, as stop() takes a count of zero
        // to mean that no worker runs.
        --self->workers;
    }

    // Reports every failure derived from std::exception as an outcome instead of passing it on, so
    // the worker's loop carries on with the next file. The partial file is deleted on each path
    // that does not place it.
    QCoro::Task<Outcome> download(http::FileFetcher &fetcher, TransferFile file)
    {
        const QString partial = tmpDir() + QLatin1Char('/') + randomName();
        const std::optional<QString> target = targetInside(dir, file.filePath);
        if (!target) {
            if (!refused.contains(file.filePath)) {
                refused.insert(file.filePath);
                downloaderLog().warning(QStringLiteral("Refusing to download ") + file.filePath
                    + QStringLiteral(": the path leaves the download folder"));
            }
            // Reported as a counted failure, because trying again cannot change the path. Nothing
            // has been created on disk at this point.
            co_return Outcome { file.copyWith(TransferStatus::error), false };
        }
        downloaderLog().info(
            QStringLiteral("Downloading ") + file.filePath + QStringLiteral(" to ") + partial);
        try {
            QDir().mkpath(tmpDir());
            // A signed address is asked for on each attempt, so a retry after a long pause does
            // not depend on an earlier one.
            const QString address
                = co_await transfers.getSignedDownloadUrl(projectId, file.filePath);
            // The address is already percent-encoded. fromEncoded keeps its escapes as they are,
            // while parsing it as plain text could alter the signed part.
            const int status = co_await fetcher.fetch(QUrl::fromEncoded(address.toUtf8()), partial);
            if (abandoned) {
                // The stop gave up on this download: nothing is placed, nothing counts.
                QFile::remove(partial);
                co_return Outcome { file.copyWith(TransferStatus::error), true };
            }
            const qint64 size = QFileInfo(partial).size();
            // Checked before the size, so that an error answer is logged with its status and not
            // as a size mismatch.
            if (status != 200) {
                downloaderLog().warning(QStringLiteral("The download of ") + file.filePath
                    + QStringLiteral(" was answered with ") + QString::number(status)
                    + QStringLiteral(". Deleting ") + partial);
                QFile::remove(partial);
                co_return Outcome { file.copyWith(TransferStatus::error), false };
            }
            if (size != file.bytes) {
                downloaderLog().warning(QStringLiteral("File size verification failed. Deleting ") + partial);
                QFile::remove(partial);
                co_return Outcome { file.copyWith(TransferStatus::error), false };
            }
            // The listed path may contain subfolders, which are made first. The exception lands in
            // the handler below, which deletes the partial file and counts the failure, as it is
            // not one of the network.
            if (!QDir().mkpath(QFileInfo(*target).path()) || !replace(partial, *target))
                throw std::runtime_error(
                    QStringLiteral("Cannot move %1 to %2").arg(partial, *target).toStdString());
            // Qt sets a file time only through an open file, and ReadWrite opens without
            // truncating. A failure here is only logged and the file still counts as completed;
            // the entry in placed then keeps this object from fetching it again.
            QFile placed(*target);
            if (!placed.open(QIODevice::ReadWrite)
                || !placed.setFileTime(
                    file.modificationTime.toQDateTime(), QFileDevice::FileModificationTime))
                downloaderLog().warning(QStringLiteral("Cannot set the change time of ") + *target);
            downloaderLog().info(QStringLiteral("Moved complete ") + file.filePath + QStringLiteral(" to ")
                + *target);
            co_return Outcome { file.copyWith(TransferStatus::completed), false };
        } catch (const std::exception &e) {
            downloaderLog().warning(QStringLiteral("The download of ") + file.filePath
                + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
            // The partial file does not exist when the failure came earlier, for example while
            // asking for the signed address.
            if (QFileInfo::exists(partial))
                QFile::remove(partial);
            // Aborted for want of progress or by a stop: tried again later, counting nothing.
            const bool aborted = stalls.stalled(file.filePath) || abandoned;
            co_return Outcome { file.copyWith(TransferStatus::error),
                aborted || isNetworkFailure(e) };
        }
    }

    // Marks the file completed in the cloud unless a mark of it is under way.
    void markFinished(const QString &path)
    {
        if (marking.contains(path) || disposed)
            return;
        marking.insert(path);
        // Taken out while the mark runs, so that planning steps in the meantime treat the file as
        // being marked. A new failure puts it back.
        unmarked.remove(path);
        async::startDetached(mark(shared_from_this(), path));
    }

    static QCoro::Task<void> mark(std::shared_ptr<Core> self, QString path)
    {
        try {
            co_await self->transfers.markTransferAsFinished(
                path, self->projectId, self->machineId, self->userId);
            // Only the running mark is cleared. The entry in placed stays, because a list that
            // still says queued can arrive after the mark succeeded.
            self->marking.remove(path);
        } catch (const std::exception &e) {
            // Cleared before the retry is set up, since markFinished ignores a path that still has
            // a mark under way.
            self->marking.remove(path);
            if (self->disposed)
                co_return;
            downloaderLog().warning(QStringLiteral("Could not mark ") + path
                + QStringLiteral(" as completed: ") + QString::fromUtf8(e.what()));
            self->unmarked.insert(path);
            std::weak_ptr<Core> weak = self;
            // The timer runs a whole planning step, which picks up every path in unmarked that the
            // list still names as queued, so one handle serves several failed marks.
            self->markRetryTimer = self->clock.singleShot(kFirstRetryPause, [weak] {
                if (auto core = weak.lock())
                    core->handleFiles(core->lastMachineFiles, core->lastLocalFiles);
            });
        }
    }

    void handleOutcome(Outcome outcome)
    {
        // The result is dropped here, but a file already moved into place stays on disk. A later
        // run finds it by time and size and marks it.
        if (disposed)
            return;
        const TransferFile &file = outcome.file;
        switch (file.status.value_or(TransferStatus::unknown)) {
        case TransferStatus::downloading:
            return;
        case TransferStatus::completed:
            retryAfter.remove(file.filePath);
            // Recorded before the mark begins, so that a list arriving while the mark runs does
            // not queue the file again.
            placed.insert(file.filePath, file.modificationTime.millisecondsSinceEpoch());
            downloaderLog().info(file.filePath + QStringLiteral(" completed"));
            markFinished(file.filePath);
            return;
        case TransferStatus::error: {
            downloaderLog().info(file.filePath + QStringLiteral(" failed"));
            const async::MonotonicTime now = clock.monotonicNow();
            if (outcome.networkFailure) {
                // A flat 60 s however often it happens, with no change to the error count, so a
                // long outage cannot use up a file's attempts.
                retryAfter.insert(file.filePath, now + kFirstRetryPause);
            } else {
                // The count is the one listed before this failure: 0 gives 60 s, 1 gives 120 s, 2
                // gives 240 s. The exponent is capped at 8, which keeps the shift small and the
                // pause at 256 minutes or less.
                retryAfter.insert(file.filePath,
                    now + kFirstRetryPause * (1 << std::min<qint64>(file.errorCount, 8)));
                if (file.errorCount < kMaxErrors)
                    async::startDetached(
                        transfers.incrementErrorCount(file.filePath, projectId, machineId, userId));
            }
            // The pause ends with a planning step over the latest lists.
            handleFiles(lastMachineFiles, lastLocalFiles);
            return;
        }
        default:
            downloaderLog().warning(QStringLiteral("Unexpected status: ") + file.toString());
        }
    }
};

Downloader::Downloader(QString downloadRoot, const SyncProject &project,
    ITransfersRepository &transfers, QString userId, Options options)
{
    const QString projectId = project.KestraneProject().id;
    const QString projectName = project.KestraneProject().name;
    async::Clock &clock = options.clock ? *options.clock : async::defaultClock();
    QString machineId = options.machineId;
    if (machineId.isEmpty())
        machineId = utils::getSystemUUID();
    const QString dir = claimProjectFolder(downloadRoot, projectName, projectId);
    // The user and machine ids are moved into Core here, which is why the subscriptions below read
    // them from there.
    d = std::make_shared<Core>(
        projectId, dir, transfers, std::move(userId), std::move(machineId), clock);
    if (dir.isEmpty()) {
        downloaderLog().severe(QStringLiteral("Cannot make the download folder of ") + projectName
            + QStringLiteral(" in ") + downloadRoot);
        // Without a folder no subscription is made and both flags are set. A later start() clears
        // stopped, but disposed still keeps planning and workers from doing anything.
        d->stopped = true;
        d->disposed = true;
        return;
    }
    std::weak_ptr<Core> weak = d;
    d->enabledSubscription = transfers.downloadEnabled(projectId, d->machineId, d->userId)
                                 .listen(
                                     [weak](const bool &enabled) {
                                         auto self = weak.lock();
                                         if (!self || self->disposed)
                                             return;
                                         if (enabled) {
                                             // Work resumes at once with whatever planning queued
                                             // while the switch was off, without waiting for a new
                                             // list.
                                             self->stopped = false;
                                             self->work();
                                         } else {
                                             // Running downloads are left to finish; only files
                                             // not yet taken are dropped, and the next planning
                                             // step can queue them again.
                                             self->stopped = true;
                                             self->queue.clear();
                                         }
                                     },
                                     [](std::exception_ptr error) {
                                         downloaderLog().warning(QStringLiteral("The machine's switch: ")
                                             + async::errorText(error));
                                     });
    // Must come before the lists are followed, because the first pair may start downloads that
    // write into this folder.
    d->cleanTmpDir();
    d->listsSubscription
        = async::combineLatest(
            [](const QList<TransferFile> &machine, const QList<TransferFile> &local) {
                return std::make_pair(machine, local);
            },
            transfers.filesOfMachine(projectId, d->userId, d->machineId), transfers.localFiles(dir))
              .listen(
                  [weak](const std::pair<QList<TransferFile>, QList<TransferFile>> &lists) {
                      if (auto self = weak.lock())
                          self->handleFiles(lists.first, lists.second);
                  },
                  [](std::exception_ptr error) {
                      downloaderLog().warning(QStringLiteral("The file lists: ") + async::errorText(error));
                  });
}

Downloader::~Downloader()
{
    // Set first, so that coroutines still running drop their results. Nothing is waited for: they
    // keep Core alive and end on their own.
    d->disposed = true;
    d->enabledSubscription.cancel();
    d->listsSubscription.cancel();
    d->replanTimer.cancel();
    d->markRetryTimer.cancel();
}

void Downloader::start()
{
    d->stopped = false;
    d->abandoned = false;
    // Lists that arrived while stopped may have filled the queue, so there can be work without a
    // new planning step.
    d->work();
}

QCoro::Task<void> Downloader::stop()
{
    // Keeps Core alive through the waits below even if the Downloader is destroyed meanwhile.
    std::shared_ptr<Core> self = d;
    // Set before waiting, so that each worker ends after its current file instead of taking
    // another.
    self->stopped = true;
    self->queue.clear();
    // Running downloads get a grace to end; then they are aborted (their partial files are
    // deleted, the files stay listed for the next run). After a second grace the stop ends.
    auto waiting = awaitStopWithGrace(
        self->clock, kStopGrace, [self] { return self->workers; },
        [](int running) {
            downloaderLog().info(QStringLiteral("Waiting for ") + QString::number(running)
                + QStringLiteral(" active downloads."));
        },
        [self](int running) {
            // Set before the aborts, because an aborted download reads it to decide that its
            // failure does not count against the file.
            self->abandoned = true;
            downloaderLog().info(QStringLiteral("Aborting ") + QString::number(running)
                + QStringLiteral(" active downloads."));
            self->stalls.abortAll();
        });
    co_await std::move(waiting);
    // Downloads that outlast both graces are not waited for. The flag makes them delete their
    // partial file instead of placing it if their fetch still ends.
    if (self->workers > 0)
        self->abandoned = true;
}

QCoro::Task<void> Downloader::dispose()
{
    // Completes without waiting for the running workers. Since disposed is never reset, start()
    // has no effect afterwards.
    d->disposed = true;
    d->queue.clear();
    d->enabledSubscription.cancel();
    d->listsSubscription.cancel();
    d->replanTimer.cancel();
    d->markRetryTimer.cancel();
    co_return;
}

void Downloader::handleFiles(
    const QList<TransferFile> &machineFiles, const QList<TransferFile> &localFiles)
{
    d->handleFiles(machineFiles, localFiles);
}

QString Downloader::projectDownloadDir() const
{
    return d->dir;
}

bool Downloader::isStopped() const
{
    return d->stopped;
}

int Downloader::runningWorkers() const
{
    return d->workers;
}

// Files a worker has taken are no longer included; those show in runningWorkers().
int Downloader::queuedFiles() const
{
    return int(d->queue.size());
}

} // namespace kestrane::transfer
