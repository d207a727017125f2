/*
 * Uploads the files that appear in a project's local folder and moves each one to "_done" when it
 * has been taken. A folder watch and a periodic listing both feed consider(), which filters a path
 * and starts handlePath(); that corrects the name, waits until the file stands still and queues
 * it. A limited number of workers take jobs from the ordered queue and send each to the storage
 * or, for proxies, to the second object store with documents for the machines. Detached coroutines
 * share the Core, whose "stopped" and "abandoned" flags they test again after waiting.
 */
#include "features/transfer/uploader.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/transfer/stall_watch.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfer_pause.h"
#include "files/folder_watcher.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/size.h"
#include "utils/tokens.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;

// The speed callback in start() divides by 4.0, this period in seconds: change both together.
constexpr async::Duration kSpeedPeriod = 4s;
// The listing also offers again the files whose upload failed, as these stay in the folder.
constexpr async::Duration kListingPeriod = 60s;
constexpr async::Duration kSettlePause = 3s;
// A stop lets running uploads end for this long, then cancels them.
constexpr async::Duration kStopGrace = 5s;
// An upload that sends nothing for this long is cancelled and tried again.
constexpr async::Duration kStallLimit = 60s;

logging::Logger &uploaderLog()
{
    return utils::logger(utils::kUploaderLogger);
}

// "0:00:12.345678"
QString elapsedText(qint64 microseconds)
{
    // 3,725,500,000 microseconds give 1 hour, 62 % 60 = 2 minutes and 5.5 seconds:
    // "1:02:05.500000". The width of 9 pads the seconds to two digits before the point.
    const qint64 hours = microseconds / 3'600'000'000LL;
    const qint64 minutes = microseconds / 60'000'000LL % 60;
    const double seconds = double(microseconds % 60'000'000LL) / 1e6;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 9, 'f', 6, QLatin1Char('0'));
}

// Throws unless the upload's answer is 200: who answered, its status and its first 300 bytes.
void requireTaken(const http::HttpResponse &response, const QString &who)
{
    // The exception ends in upload()'s catch, before the file is moved to "_done".
    if (response.status != 200)
        throw std::runtime_error(QStringLiteral("%1 answered %2: %3")
                                     .arg(who, QString::number(response.status),
                                         QString::fromUtf8(response.body.left(300)))
                                     .toStdString());
}

// The size and the change time of a file: both must stand still before it is taken.
struct FileState {
    // -1 stands for a file that does not exist, which keeps it apart from an empty file of size 0.
    qint64 size = -1;
    std::optional<qint64> changeTime;
    bool operator==(const FileState &) const = default;
};
FileState stateOf(const QString &path)
{
    const QFileInfo info(path);
    return { info.exists() ? info.size() : -1, files::changeTime(path) };
}

} // namespace

// Held by shared_ptr because the detached coroutines can outlive the Uploader. They own a
// reference while they run; timers and listeners hold weak ones, so that a forgotten callback does
// not keep the Core alive.
struct Uploader::Core : std::enable_shared_from_this<Core> {
    using Key = std::tuple<int, int, QString>;

    // The references to the facade, the repository and the clock are not owned: they must outlive
    // the last running coroutine, not just the Uploader.
    authentication::IAuthFacade &auth;
    http::HttpClient http;
    ITransfersRepository &transfers;
    QString projectId;
    QString userId;
    QString dir;
    async::Clock &clock;
    std::shared_ptr<files::FolderWatcher> watcher;

    // The waiting jobs, sorted by Key, so that begin() is the next one to upload.
    std::map<Key, jobs::JobInfo> queue;
    // Paths taken from the queue whose upload has not returned yet.
    QSet<QString> active;
    // Paths still waiting to stand still. Together with the queue and "active" this keeps a path
    // from being taken up twice.
    QSet<QString> checking;
    // Once set, nothing new is queued or started, but running uploads go on.
    bool stopped = false;
    // The stop's grace has passed: uploads that still run touch no file any more.
    bool abandoned = false;
    // The number of running worker() coroutines; stop() waits for it to fall to 0.
    int workers = 0;
    qint64 speed = 0;
    // Raised by a file's size when it is queued and lowered by the progress meters as bytes are
    // sent.
    qint64 bytesRemaining = 0;
    qint64 bytesOfPeriod = 0;
    // The latest list from the subscription; uploadProxy() reads it to find the receiving
    // machines.
    QList<TransferMachine> machines;
    async::Subscription machinesSubscription;
    async::Subscription watchSubscription;
    async::TimerHandle speedTimer;
    async::TimerHandle listingTimer;
    StallWatch stalls;
    std::vector<async::TimerHandle> retryTimers;
    // The bytes each running upload has sent, by path.
    std::map<QString, std::shared_ptr<qint64>> sent;

    Core(authentication::IAuthFacade &a, http::HttpClient h, ITransfersRepository &t, QString id,
        QString user, QString folder, async::Clock &c, std::shared_ptr<files::FolderWatcher> w)
        : auth(a)
        , http(std::move(h))
        , transfers(t)
        , projectId(std::move(id))
        , userId(std::move(user))
        , dir(std::move(folder))
        , clock(c)
        , watcher(std::move(w))
        , stalls(c, kStallLimit)
    {
    }

    QString sub(const char *name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
    QString relative(const QString &path) const { return QDir(dir).relativeFilePath(path); }
    QString firstSegment(const QString &path) const { return firstSegmentBelow(dir, path); }
    Key keyOf(const QString &path) const
    {
        // Tuples compare from left to right: the extension's rank decides first, then the folder's
        // rank, and the path only breaks ties. The path also makes each key unique, so two files
        // of equal rank do not replace each other.
        return { extensionRank(path), folderRank(dir, path), path };
    }
    bool isQueued(const QString &path) const { return queue.count(keyOf(path)) > 0; }

    // Must be called after a shared_ptr owns the Core: inside the constructor weak_from_this()
    // would be empty and the callbacks below would do nothing.
    void start()
    {
        stopped = false;
        std::weak_ptr<Core> weak = weak_from_this();
        machinesSubscription = transfers.transferMachines(projectId).listen(
            [weak](const QList<TransferMachine> &list) {
                if (auto self = weak.lock())
                    self->machines = list;
            },
            [](std::exception_ptr error) {
                uploaderLog().warning(QStringLiteral("The transfer machines: ") + async::errorText(error));
            });
        for (const char *name : { "_done", "_error", "_log", "_graded", "_proxy", "_bins" })
            QDir().mkpath(sub(name));
        speedTimer = clock.periodic(kSpeedPeriod, [weak] {
            if (auto self = weak.lock()) {
                // The mean of the last period: 10,000,000 bytes in 4 seconds give 2,500,000 bytes
                // per second. The counter then starts again from 0.
                self->speed = qint64(std::llround(double(self->bytesOfPeriod) / 4.0));
                self->bytesOfPeriod = 0;
            }
        });
        listingTimer = clock.periodic(kListingPeriod, [weak] {
            if (auto self = weak.lock())
                self->list();
        });
        // The watch starts before the first listing, so that nothing made or renamed meanwhile
        // (a rename of that listing included) waits for the next one.
        files::FolderWatchOptions options;
        options.modifications = true;
        watchSubscription
            = watcher->watch(dir, options)
                  .where([](const files::FolderEvent &e) {
                      return e.kind == files::FolderEvent::Kind::Created
                          || e.kind == files::FolderEvent::Kind::Modified
                          || (e.kind == files::FolderEvent::Kind::Moved
                              && !e.destination.isEmpty());
                  })
                  .map([](const files::FolderEvent &e) {
                      return e.kind == files::FolderEvent::Kind::Moved ? e.destination : e.path;
                  })
                  .distinct()
                  .listen(
                      [weak](const QString &path) {
                          if (auto self = weak.lock())
                              self->consider(path);
                      },
                      [](std::exception_ptr error) {
                          uploaderLog().severe(QStringLiteral("Watching the upload folder failed: ")
                              + async::errorText(error));
                      });
        list();
    }

    void list()
    {
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        // The walk is finished before the first path is handed on, because consider() can lead to
        // renames and new folders in the very tree being walked.
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        for (const QString &path : paths)
            consider(path);
    }

    void consider(const QString &path)
    {
        // Watch and timers stay connected during a stop's grace, so their reports have to be
        // turned away here.
        if (stopped)
            return;
        const FilterVerdict verdict = uploadFilter(dir, path);
        if (!verdict.admitted) {
            // An empty log line means the filter refuses the path silently.
            if (!verdict.logLine.isEmpty())
                uploaderLog().info(verdict.logLine);
            return;
        }
        async::startDetached(handlePath(shared_from_this(), path));
    }

    // Static, with the Core passed by value: the coroutine's frame then keeps it alive across the
    // pauses, even if the Uploader is destroyed meanwhile.
    static QCoro::Task<void> handlePath(std::shared_ptr<Core> self, QString path)
    {
        const QFileInfo info(path);
        const QString first = self->firstSegment(path);
        // Only the name changes, not the content: "clip.v2.mov" becomes "clip.v2.mp4". Returning
        // here is enough, since rename() hands the new name to consider().
        if (info.suffix() == QStringLiteral("mov") && first != QStringLiteral("_proxy")) {
            self->rename(path,
                info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".mp4"));
            co_return;
        }
        // Compares the file's own folder with "_bins": "_bins/x" is refused, while "_bins/Day1/x"
        // goes on.
        if (first == QStringLiteral("_bins")
            && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(self->sub("_bins"))) {
            uploaderLog().info(QStringLiteral("Will not upload ") + path
                + QStringLiteral(" because it is in the main _bins folder instead of a subfolder"));
            co_return;
        }
        const QString relative = self->relative(path);
        if (relative.contains(QLatin1Char('#'))) {
            // Only below the project folder: the folder's own name may hold a "#".
            QString cleaned = relative;
            cleaned.remove(QLatin1Char('#'));
            // "Day#1/a#.mp4" becomes "Day1/a.mp4", so the target's folder may have to be made
            // first.
            const QString target = self->dir + QLatin1Char('/') + cleaned;
            // Removing the sign can leave nothing ("#") or a path that leads out of the folder
            // ("#../x" becomes "../x"); neither may be used as a target.
            if (cleaned.isEmpty() || !isInside(self->dir, target)) {
                uploaderLog().warning(QStringLiteral("Will not upload ") + path
                    + QStringLiteral(": its name is nothing without the \"#\""));
                co_return;
            }
            QDir().mkpath(QFileInfo(target).path());
            self->rename(path, target);
            co_return;
        }
        // The watch, the listing and rename() can all report the same file. Nothing suspends
        // between this test and the insert below, so no second report gets in between.
        if (self->isQueued(path) || self->active.contains(path) || self->checking.contains(path))
            co_return;

        self->checking.insert(path);
        jobs::JobInfo job;
        job.name = info.fileName();
        job.type = jobs::JobType::UploadJob;
        job.stateidentifier = QString(jobs::job_states::kScheduled);
        job.progress = 0.0;
        job.path = path;
        job.creationDate = utils::DateTime::nowUtc();
        FileState before = stateOf(path);
        // Takes the file only when two looks 3 seconds apart agree. With sizes of 10, 14 and 14 MB
        // at 0, 3 and 6 seconds it is queued at 6. A file deleted meanwhile also stands still;
        // upload() then finds it gone.
        for (;;) {
            co_await pause(self->clock, kSettlePause);
            // A stop may have come during the pause, so the flag is tested before the file is
            // touched again.
            if (self->stopped) {
                self->checking.remove(path);
                co_return;
            }
            const FileState after = stateOf(path);
            if (after == before)
                break;
            uploaderLog().info(QStringLiteral("File ") + info.fileName() + QStringLiteral(" is growing."));
            before = after;
        }
        // Read only now, since the size is final once the file stands still.
        self->bytesRemaining += std::max<qint64>(0, QFileInfo(path).size());
        // No suspension lies between this and addJob(), so the path passes from "checking" to the
        // queue without a gap.
        self->checking.remove(path);
        self->addJob(std::move(job));
    }

    // Moves a file before its upload, never over another file, and takes up the file under its
    // new name at once (a second report of it by the watcher finds it taken up already).
    void rename(const QString &from, const QString &wanted)
    {
        // The answer is the name actually used, which can differ from the wanted one, or empty
        // when the move failed.
        const QString done = moveWithoutReplacing(from, wanted);
        if (done.isEmpty()) {
            uploaderLog().warning(QStringLiteral("Cannot move ") + from + QStringLiteral(" to ") + wanted);
            return;
        }
        if (done != wanted)
            uploaderLog().info(
                wanted + QStringLiteral(" exists: moved ") + from + QStringLiteral(" to ") + done);
        // One name may need several rounds, each removing one cause: "a#.mov" becomes "a#.mp4",
        // then "a.mp4", which is queued.
        consider(done);
    }

    void addJob(jobs::JobInfo job)
    {
        if (stopped)
            return;
        const QString path = job.path.value_or(QString());
        queue.insert_or_assign(keyOf(path), std::move(job));
        work();
    }

    void work()
    {
        // Called for each added job. When all workers are busy the job simply waits: worker()
        // takes the next one itself when it is done.
        while (workers < kWorkers && !queue.empty() && !stopped) {
            // Counted before the coroutine starts, because worker() lowers the count when it ends.
            ++workers;
            async::startDetached(worker(shared_from_this(), takeFirst()));
        }
    }

    // Needs a queue that is not empty; both callers test that first. The path goes into "active"
    // in the same step, so it never looks untaken.
    jobs::JobInfo takeFirst()
    {
        jobs::JobInfo job = queue.begin()->second;
        queue.erase(queue.begin());
        active.insert(job.path.value_or(QString()));
        return job;
    }

    // Uploads one job after another until the queue is empty or a stop has come. upload() catches
    // std::exception, so a failed file does not end the worker.
    static QCoro::Task<void> worker(std::shared_ptr<Core> self, jobs::JobInfo job)
    {
        for (;;) {
            co_await self->upload(job);
            self->active.remove(job.path.value_or(QString()));
            if (self->queue.empty() || self->stopped)
                break;
            job = self->takeFirst();
        }
        --self->workers;
    }

    // The progress meter of one upload: what the connection took of the file since last time.
    std::function<void(qint64, qint64)> progressMeter(const QString &path)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        // Shares the counter that upload() put into "sent", which the stall watch reads. That
        // entry must exist before this call; otherwise the meter counts on a number the watch does
        // not see.
        auto last = sent.count(path) ? sent.at(path) : std::make_shared<qint64>(0);
        // The connection reports totals, the counters need differences: reports of 100, 250 and
        // 250 add 100, 150 and nothing.
        return [weak, last](qint64 bytes, qint64) {
            auto self = weak.lock();
            if (!self || bytes <= *last)
                return;
            const qint64 chunk = bytes - *last;
            *last = bytes;
            self->bytesOfPeriod += chunk;
            self->bytesRemaining -= chunk;
        };
    }

    QCoro::Task<void> upload(jobs::JobInfo job)
    {
        const QString path = job.path.value_or(QString());
        // The file may have been moved or deleted while its job waited in the queue.
        if (!QFileInfo::exists(path)) {
            uploaderLog().info(path + QStringLiteral(" not existing. Aborting upload."));
            co_return;
        }
        // Cancelled when it sends nothing for too long, or when a stop's grace has passed.
        http::CancelToken token;
        // Read by the stall watch and written by the progress meter, hence shared.
        auto bytes = std::make_shared<qint64>(0);
        sent.insert_or_assign(path, bytes);
        stalls.watch(
            path, [bytes] { return *bytes; },
            [token, path]() mutable {
                uploaderLog().warning(QStringLiteral("Cancelling the upload of ") + path);
                token.cancel();
            });
        bool failed = false;
        try {
            if (firstSegment(path) == QStringLiteral("_proxy"))
                co_await uploadProxy(path, token);
            else
                co_await uploadToStorage(path, token);
        } catch (const std::exception &e) {
            failed = true;
            uploaderLog().warning(QStringLiteral("The upload of ") + path + QStringLiteral(" failed: ")
                + QString::fromUtf8(e.what()));
        }
        // Asked before forget(), while the path is still being watched.
        const bool stalled = stalls.stalled(path);
        stalls.forget(path);
        sent.erase(path);
        // Only a stalled upload is retried at once. After another failure the file stays in place
        // until the listing or a change offers it again; during a stop nothing is retried.
        if (failed && stalled && !stopped) {
            uploaderLog().info(
                QStringLiteral("No progress for %1 s: trying ")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(kStallLimit).count())
                + path + QStringLiteral(" again"));
            // Taken up again once this worker has let go of it.
            std::weak_ptr<Core> weak = weak_from_this();
            // Drops the handles of timers that have fired, so that the list does not grow with
            // each retry.
            std::erase_if(retryTimers, [](const async::TimerHandle &t) { return !t.isActive(); });
            retryTimers.push_back(clock.singleShot(0ms, [weak, path] {
                if (auto self = weak.lock())
                    self->consider(path);
            }));
        }
    }

    // Throws once a stop gave up on the uploads still running: they touch no file any more.
    void requireNotAbandoned(const QString &path) const
    {
        if (abandoned)
            throw std::runtime_error(
                (QStringLiteral("Stopped before ") + path + QStringLiteral(" was done"))
                    .toStdString());
    }

    QCoro::Task<void> uploadToStorage(QString path, http::CancelToken cancel)
    {
        uploaderLog().info(path + QStringLiteral(" uploading"));
        QString name = relative(path);
        // Only "_graded" is left out of the object name; other folders such as "_log" stay in it.
        if (name.section(QLatin1Char('/'), 0, 0) == QStringLiteral("_graded")
            && name.contains(QLatin1Char('/')))
            name = name.section(QLatin1Char('/'), 1);
        name = removeAppendedNumbers(name);
        const QFileInfo nameInfo(name);
        // For user u and project p, "_graded/Day1/a.mp4" becomes "u/p/Day1/<token>/a.mp4". A file
        // directly in the folder has the path "." and gets "u/p/<token>/a.mp4".
        QStringList segments { userId, projectId };
        if (nameInfo.path() != QStringLiteral("."))
            segments.append(nameInfo.path());
        segments.append(utils::Utils::tokenHex());
        segments.append(nameInfo.fileName());
        const QString objectName = segments.join(QLatin1Char('/'));

        const qint64 length = QFileInfo(path).size();
        // Asked for each upload, after the job's wait in the queue.
        const QString token = co_await auth.token();
        http::HttpRequest request = transfers.storageUploadRequest(objectName, path, length, token);
        request.onSendProgress = progressMeter(path);
        request.cancelToken = cancel;
        QElapsedTimer elapsed;
        elapsed.start();
        const http::HttpResponse response = co_await http.send(std::move(request));
        requireTaken(response, QStringLiteral("The storage"));
        requireNotAbandoned(path);
        // At least 1, as the rate below divides by it: 50,000,000 bytes in 4,000,000 microseconds
        // are 12,500,000 bytes per second.
        const qint64 micros = std::max<qint64>(1, elapsed.nsecsElapsed() / 1000);
        uploaderLog().info(QStringLiteral("Successfully uploaded ") + path);
        uploaderLog().info(path + QStringLiteral(" done in ") + elapsedText(micros) + QStringLiteral(" (")
            + utils::Size(qint64(double(length) * 1e6 / double(micros))).toString()
            + QStringLiteral("/s)"));
        moveToDone(path);
    }

    // The order matters: content first, then the documents that announce it, and the move to
    // "_done" last. If a step throws, the file stays in "_proxy" and a later listing repeats the
    // whole sequence; the documents are merged, so writing them again is possible.
    QCoro::Task<void> uploadProxy(QString path, http::CancelToken token)
    {
        uploaderLog().info(QStringLiteral("Uploading proxy ") + path);
        // The proxy keeps its name: "Interview 1" and "Interview 2" are two files for the
        // machines that receive them.
        const QString fileName = QDir(sub("_proxy")).relativeFilePath(path);
        const QString address = co_await transfers.getSignedUploadUrl(projectId, fileName);
        const QFileInfo info(path);
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();

        http::HttpRequest request;
        request.method = QByteArrayLiteral("PUT");
        // The signed address is already percent-encoded, so it is parsed as such.
        request.url = QUrl::fromEncoded(address.toUtf8());
        request.setHeader(
            QByteArrayLiteral("content-type"), QByteArrayLiteral("application/octet-stream"));
        request.setHeader(QByteArrayLiteral("content-length"), QByteArray::number(size));
        request.bodyFile = path;
        request.extra.insert(QStringLiteral("file"), path);
        request.onSendProgress = progressMeter(path);
        request.cancelToken = token;
        const http::HttpResponse response = co_await http.send(std::move(request));
        requireTaken(response, QStringLiteral("The object store"));
        // Also keeps an abandoned upload from writing documents.
        requireNotAbandoned(path);

        TransferFile file;
        file.status = TransferStatus::queued;
        file.filePath = fileName;
        // "Day1/p1.mov" gives "Day1"; a file directly in "_proxy" gives its own name.
        file.rootDirectory = fileName.section(QLatin1Char('/'), 0, 0);
        file.bytes = size;
        file.modificationTime
            = utils::DateTime::fromMillisecondsSinceEpoch(modified.toMSecsSinceEpoch(), true);
        co_await transfers.writeFile(projectId, QStringLiteral("all"), file);
        // A copy, because the subscription can replace the list while a write below is awaited,
        // which would break the loop.
        const QList<TransferMachine> targets = machines;
        for (const TransferMachine &machine : targets) {
            if (machine.enabled())
                co_await transfers.writeFile(projectId, machine.documentId(), file);
        }
        // Tested again, since the stop may have given up during the writes.
        requireNotAbandoned(path);
        moveToDone(path);
    }

    void moveToDone(const QString &path)
    {
        // The path below the project folder is kept: "_proxy/Day1/p1.mov" goes to
        // "_done/_proxy/Day1/p1.mov".
        const QString target = sub("_done") + QLatin1Char('/') + relative(path);
        QDir().mkpath(QFileInfo(target).path());
        const QString done = moveWithoutReplacing(path, target);
        if (done.isEmpty())
            throw std::runtime_error(
                QStringLiteral("Cannot move %1 to %2").arg(path, target).toStdString());
        if (done != target)
            uploaderLog().info(
                target + QStringLiteral(" exists: moved ") + path + QStringLiteral(" to ") + done);
    }

    // Shuts off the sources of new work. Running uploads are not touched; stop() deals with those.
    void cancel()
    {
        retryTimers.clear();
        machinesSubscription.cancel();
        watchSubscription.cancel();
        speedTimer.cancel();
        listingTimer.cancel();
    }
};

Uploader::Uploader(authentication::IAuthFacade &authFacade, http::HttpClient http,
    const SyncProject &project, ITransfersRepository &transfers, QString uploadRoot, QString userId,
    Options options)
{
    async::Clock &clock = options.clock ? *options.clock : async::defaultClock();
    std::shared_ptr<files::FolderWatcher> watcher = options.watcher;
    if (!watcher)
        watcher = std::shared_ptr<files::FolderWatcher>(files::makeSystemFolderWatcher());
    const projects::Project &cloud = project.KestraneProject();
    const QString dir = claimProjectFolder(uploadRoot, cloud.name, cloud.id);
    // The Core is made even without a folder, so that the other methods can use it; marked as
    // stopped and never started, it takes up nothing.
    d = std::make_shared<Core>(authFacade, std::move(http), transfers, cloud.id, std::move(userId),
        dir, clock, std::move(watcher));
    if (dir.isEmpty()) {
        uploaderLog().severe(QStringLiteral("Cannot make the upload folder of ") + cloud.name
            + QStringLiteral(" in ") + uploadRoot);
        d->stopped = true;
        return;
    }
    d->start();
}

// Does not wait: a running worker holds the Core and ends after its current file. Await stop()
// first where the uploads must have ended.
Uploader::~Uploader()
{
    d->stopped = true;
    d->queue.clear();
    d->cancel();
}

QCoro::Task<void> Uploader::stop()
{
    // A reference of its own keeps the Core alive while this coroutine waits.
    std::shared_ptr<Core> self = d;
    // Set before the wait, so that each worker ends after its current file instead of taking
    // another.
    self->stopped = true;
    self->queue.clear();
    // Running uploads get a grace to end; then they are cancelled, and their files stay where
    // they are for the next run. After a second grace the stop ends, whatever still runs.
    auto waiting = awaitStopWithGrace(
        self->clock, kStopGrace, [self] { return self->workers; },
        [](int running) {
            uploaderLog().info(QStringLiteral("Waiting for ") + QString::number(running)
                + QStringLiteral(" active uploads."));
        },
        [self](int running) {
            // Set before the uploads are aborted, so that one which still gets its answer finds
            // the flag and leaves its file in place.
            self->abandoned = true;
            uploaderLog().info(QStringLiteral("Cancelling ") + QString::number(running)
                + QStringLiteral(" active uploads."));
            self->stalls.abortAll();
        });
    co_await std::move(waiting);
    self->abandoned = true;
    self->cancel();
}

QCoro::Task<void> Uploader::dispose()
{
    co_await stop();
}

QList<jobs::JobInfo> Uploader::uploadQueue() const
{
    // The map's order is the upload order. Jobs being uploaded are not included, as takeFirst()
    // has removed them.
    QList<jobs::JobInfo> jobs;
    jobs.reserve(qsizetype(d->queue.size()));
    for (const auto &[key, job] : d->queue)
        jobs.append(job);
    return jobs;
}

qint64 Uploader::speed() const
{
    return d->speed;
}

std::chrono::seconds Uploader::timeRemaining() const
{
    // Without a measured speed, as in the first 4 seconds, the answer is 0 rather than a division
    // by zero. Otherwise 30,000,000 bytes at 4,000,000 per second are 7.5, rounded to 8 seconds.
    if (d->bytesRemaining <= 0 || d->speed == 0)
        return std::chrono::seconds(0);
    return std::chrono::seconds(std::llround(double(d->bytesRemaining) / double(d->speed)));
}

QString Uploader::projectUploadDir() const
{
    return d->dir;
}

int Uploader::runningWorkers() const
{
    return d->workers;
}

qint64 Uploader::bytesRemaining() const
{
    return d->bytesRemaining;
}

} // namespace kestrane::transfer
