/*
 * Keeps at most one Silverstack syncer, one uploader and one downloader per project, in line with
 * the signed-in user and their projects. An identity reaches follow(), which calls restart(); the
 * list from getSyncProjects() then goes, once it is quiet, through handleSyncProjects() to run(),
 * which stops workers that left the list and starts missing ones. Building the list also claims
 * free Silverstack projects and requests missing cloud projects. stopAll() raises m_epoch, so that
 * a run which was waiting at that moment starts nothing. Detached tasks hold a QPointer, because
 * they may outlive the manager.
 */
#include "features/transfer/transfer_manager.h"

#include "app/demo_account.h"
#include "app/placeholder.h"
#include "async/error_text.h"
#include "async/tasks.h"
#include "features/transfer/root_folder_check.h"
#include "firebase/core/remote_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/size.h"
#include "utils/system_uuid.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using projects::Project;
using silverstack::SilverstackProject;
using silverstack::SilverstackProjects;

logging::Logger &transferManagerLog()
{
    return utils::logger(utils::kTransferManagerLogger);
}

constexpr async::Duration kSpeedInterval = 2s;
constexpr async::Duration kListQuietPeriod = 200ms;

// Absent and empty count alike, so a project whose lock was emptied is as free as one never
// locked.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

bool holdsTransfers(const Project &project)
{
    return project.permissions.contains(users::Permission::transfers);
}

template <typename W> QStringList idsOf(const std::vector<W> &running)
{
    QStringList ids;
    for (const auto &r : running)
        ids.append(r.projectId);
    return ids;
}

template <typename W> bool runs(const std::vector<W> &running, const QString &projectId)
{
    return std::any_of(
        running.begin(), running.end(), [&](const auto &r) { return r.projectId == projectId; });
}

// Takes out of `running` the workers whose project `leaves` says so.
template <typename W, typename P> std::vector<W> takeOut(std::vector<W> &running, P leaves)
{
    // erase() returns the next element, so the iterator moves on by itself only when a worker
    // stays. With A, B, C running and B leaving, B is returned and A, C remain; the caller stops B
    // when it is already out of the list.
    std::vector<W> out;
    for (auto it = running.begin(); it != running.end();) {
        if (leaves(it->projectId)) {
            out.push_back(std::move(*it));
            it = running.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// The user's rights in one project, live; a member document that cannot be read counts as no
// rights (and is logged), so that the other projects still get their workers.
async::Stream<QList<users::Permission>> rightsIn(
    repositories::IProjectsRepository &projects, const QString &userId, const Project &project)
{
    return async::Stream<QList<users::Permission>>::create(
        [source = projects.memberPermissions(userId, project.id), name = project.name](
            async::StreamSink<QList<users::Permission>> sink) -> std::function<void()> {
            auto subscription = std::make_shared<async::Subscription>(
                source.subscribe(async::Observer<QList<users::Permission>> {
                    [sink](const QList<users::Permission> &rights) { sink.add(rights); },
                    [sink, name](std::exception_ptr error) {
                        transferManagerLog().warning(QStringLiteral("The rights in ") + name
                            + QStringLiteral(" cannot be read: ") + async::errorMessage(error));
                        // combineLatestList waits for a value from each project, so an error
                        // passed on without one would hold back the list of all projects.
                        sink.add({});
                    },
                    [sink] { sink.close(); } }));
            // The cancel function owns the subscription, which therefore lives as long as somebody
            // may cancel it.
            return [subscription] { subscription->cancel(); };
        });
}

// The projects, each with the user's own rights in it in place of the project document's field.
async::Stream<QList<Project>> withOwnRights(
    repositories::IProjectsRepository &projects, const QString &userId, const QList<Project> &list)
{
    // There are no rights to wait for, yet the empty list has to go out: it is what makes run()
    // stop the workers of the former projects.
    if (list.isEmpty())
        return async::Stream<QList<Project>>::value(list);
    std::vector<async::Stream<QList<users::Permission>>> rights;
    rights.reserve(size_t(list.size()));
    for (const Project &project : list)
        rights.push_back(rightsIn(projects, userId, project));
    // The streams were added in the order of the list, so each.at(i) holds the rights for
    // joined[i]. distinct() drops a joined list that equals the one before.
    return async::combineLatestList(std::move(rights))
        .map([list](const std::vector<QList<users::Permission>> &each) {
            QList<Project> joined = list;
            for (qsizetype i = 0; i < joined.size(); ++i)
                joined[i].permissions = each.at(size_t(i));
            return joined;
        })
        .distinct();
}

} // namespace

TransferManager::TransferManager(authentication::IAuthFacade &authFacade,
    repositories::IProjectsRepository &projects,
    std::unique_ptr<silverstack::SilverstackRepository> silverstack,
    std::unique_ptr<repositories::FireStoreSyncRepository> sync,
    std::unique_ptr<settings::ILocalSettingsRepository> localSettings,
    change_notifiers::CurrentCompany &currentCompany, std::unique_ptr<ProjectWorkerFactory> workers,
    std::unique_ptr<ISilverstackLocks> locks, Options options)
    : m_authFacade(authFacade)
    , m_projects(projects)
    , m_silverstack(std::move(silverstack))
    , m_sync(std::move(sync))
    , m_localSettings(std::move(localSettings))
    , m_currentCompany(currentCompany)
    , m_workers(std::move(workers))
    , m_locks(std::move(locks))
    , m_clock(options.clock ? *options.clock : async::defaultClock())
    , m_silverstackProjects(std::move(options.silverstackProjects))
    , m_active(options.platform == app::TargetPlatform::MacOS)
{
    // On other platforms nothing is listened to and no timer runs, so no worker is ever started.
    if (!m_active)
        return;
    m_demoUserId = options.demoUserId ? *options.demoUserId : app::demoAccount().userId;
    if (options.systemUuid) {
        m_systemUUID = *options.systemUuid;
    } else {
        try {
            m_systemUUID = utils::getSystemUUID();
        } catch (const std::exception &e) {
            // Without the machine's identity nothing is claimed or paired; uploads and
            // downloads still run.
            transferManagerLog().severe(QStringLiteral("The machine's identity cannot be read: ")
                + QString::fromUtf8(e.what()));
        }
    }
    connect(&m_currentCompany, &state::ChangeNotifier::changed, this,
        [this] { m_companyIds.add(m_currentCompany.value().id); });
    // Comes after the demo user and the machine's identity are set, because follow() compares with
    // the first and the pairing it leads to needs the second.
    m_identities
        = options.identities.value_or(m_authFacade.onAuthStateChanged())
              .listen([this](const authentication::AuthUserInfo &identity) { follow(identity); });
    m_speedTimer = m_clock.periodic(kSpeedInterval, [this] { tick(); });
}

TransferManager::~TransferManager()
{
    // The sources are cancelled before the workers are stopped, so that no new list arrives in
    // between. Stops still under way finish in their own tasks, which own their workers.
    m_identities.cancel();
    m_lists.cancel();
    m_speedTimer.cancel();
    ++m_epoch;
    stopAll();
}

QString TransferManager::totalSpeed() const
{
    // Without an uploader the text is empty rather than a speed of zero.
    if (m_uploaders.empty())
        return QString();
    qint64 sum = 0;
    for (const auto &u : m_uploaders)
        sum += u.worker->speed();
    return utils::Size(sum).toString() + QStringLiteral("/s");
}

std::chrono::milliseconds TransferManager::timeRemaining() const
{
    // The queues are added up as if they ran one after another: 90 s and 30 s give 120 s.
    std::chrono::milliseconds sum { 0 };
    for (const auto &u : m_uploaders)
        sum += u.worker->timeRemaining();
    return sum;
}

UploadQueueInfo TransferManager::uploadQueue() const
{
    QList<QList<jobs::JobInfo>> queues;
    for (const auto &u : m_uploaders)
        queues.append(u.worker->uploadQueue());
    return UploadQueueInfo::fromPriorityQueues(queues);
}

QStringList TransferManager::syncerProjectIds() const
{
    return idsOf(m_syncers);
}

QStringList TransferManager::uploaderProjectIds() const
{
    return idsOf(m_uploaders);
}

QStringList TransferManager::downloaderProjectIds() const
{
    return idsOf(m_downloaders);
}

// A real user starts everything afresh on each identity event, also when the uid is the same. An
// empty uid or the demo user stops the workers and the list. m_userId keeps its value then, so
// m_following, not m_userId, says whether somebody is being followed.
void TransferManager::follow(const authentication::AuthUserInfo &identity)
{
    if (m_disposed)
        return;
    if (!identity.uid.isEmpty() && identity.uid != m_demoUserId) {
        // Requests belong to the user who made them; the same user signing in again keeps those
        // still under way.
        if (m_userId != identity.uid)
            m_requests.clear();
        m_userId = identity.uid;
        m_following = true;
        restart();
        return;
    }
    m_following = false;
    stopAll();
    m_lists.cancel();
}

void TransferManager::restart()
{
    stopAll();
    m_lists.cancel();
    // Requests that were answered are asked again if their projects still do not show up.
    for (auto it = m_requests.begin(); it != m_requests.end();)
        it = it.value() ? std::next(it) : m_requests.erase(it);
    QPointer<TransferManager> self(this);
    // Only the last list of a burst is handled: lists at 0, 100 and 150 ms lead to one call at 350
    // ms, with the third. The manager's clock is passed so that a test can move this wait on.
    m_lists = getSyncProjects()
                  .debounce(kListQuietPeriod, &m_clock)
                  .listen([self](const QList<SyncProject> &list) {
                      if (self)
                          async::startDetached(self->handleSyncProjects(list));
                  });
}

void TransferManager::stopAll()
{
    // A run suspended in a co_await compares its epoch when it resumes and gives up. The waiting
    // list is dropped too, as it may belong to the former user.
    ++m_epoch;
    m_queued.reset();
    for (auto &s : m_syncers)
        s.worker->dispose();
    m_syncers.clear();
    // The members are emptied before the first stop begins. A stop may finish within the call and
    // emit stopsEnded, and whoever reacts to that must not find workers that are being stopped.
    auto uploaders = std::move(m_uploaders);
    m_uploaders.clear();
    auto downloaders = std::move(m_downloaders);
    m_downloaders.clear();
    for (auto &u : uploaders)
        stopUpload(std::move(u.worker));
    for (auto &d : downloaders)
        stopDownload(std::move(d.worker));
}

namespace
{

// Stops the worker, then disposes of it; a failed stop is logged, the worker disposed of all
// the same. `ended` runs at the end (unless the manager is gone).
template <typename W>
QCoro::Task<void> stopThenDispose(
    std::unique_ptr<W> worker, QPointer<TransferManager> manager, std::function<void()> ended)
{
    try {
        co_await worker->stop();
    } catch (const std::exception &e) {
        transferManagerLog().severe(
            QStringLiteral("A transfer did not stop cleanly: ") + QString::fromUtf8(e.what()));
    }
    // The worker is disposed of and destroyed before ended() runs, since the count that ended()
    // lowers tells run() that the old workers have let go of the folders.
    worker->dispose();
    worker.reset();
    if (manager)
        ended();
}

} // namespace

void TransferManager::stopUpload(std::unique_ptr<ProjectUploadWorker> worker)
{
    // Counted before the task starts, because a stop that finishes at once calls stopped() within
    // startDetached; counting afterwards would take the number below zero and miss the signal.
    ++m_stopsInFlight;
    QPointer<TransferManager> self(this);
    async::startDetached(stopThenDispose(std::move(worker), self, [self] { self->stopped(); }));
}

void TransferManager::stopDownload(std::unique_ptr<ProjectDownloadWorker> worker)
{
    ++m_stopsInFlight;
    QPointer<TransferManager> self(this);
    async::startDetached(stopThenDispose(std::move(worker), self, [self] { self->stopped(); }));
}

void TransferManager::stopped()
{
    // With two stops under way the count goes 2, 1, 0 and the signal comes once, at 0.
    if (--m_stopsInFlight == 0)
        Q_EMIT stopsEnded();
}

void TransferManager::tick()
{
    const QString speed = totalSpeed();
    // Listeners are told only when the displayed text changes, not every two seconds.
    if (m_publishedSpeed == speed)
        return;
    m_publishedSpeed = speed;
    notifyListeners();
}

async::Stream<QList<SyncProject>> TransferManager::getSyncProjects()
{
    transferManagerLog().info(QStringLiteral("Getting sync projects"));
    const QString userId = m_userId.value_or(QString());
    // Injected projects take precedence over the repository's. With neither, this source never
    // emits, and as combineLatest needs a value from each source, no list is made and no worker
    // starts.
    async::Stream<SilverstackProjects> silverstack = m_silverstackProjects
        ? *m_silverstackProjects
        : (m_silverstack ? m_silverstack->projects() : async::Stream<SilverstackProjects>::never());
    // The combiner reads the company itself; its id only says when to pair again.
    const async::Stream<QString> companyIds
        = m_companyIds.stream().startWith(m_currentCompany.value().id).distinct();
    QPointer<TransferManager> self(this);
    // switchMap drops the rights subscriptions of the former project list when a new one arrives,
    // and the distinct() before it avoids doing so for an equal list.
    return async::combineLatest(
        [self](const QList<Project> &projects, const SilverstackProjects &local, const QString &) {
            return self ? self->projectCombiner(projects, local) : QList<SyncProject>();
        },
        m_projects.projectsOfUser(userId).distinct().switchMap(
            [&projects = m_projects, userId](
                const QList<Project> &list) { return withOwnRights(projects, userId, list); }),
        silverstack, companyIds);
}

// Runs again for every change of the projects, rights, local projects or company, so its side
// effects, claim() and requestProject(), have to bear repeated calls. Equal entries are collected
// once. A project may still appear in entries that differ, and run() copes with that.
QList<SyncProject> TransferManager::projectCombiner(
    const QList<Project> &projects, const SilverstackProjects &silverstackProjects)
{
    const QString userId = m_userId.value_or(QString());
    QList<SyncProject> collected;
    const auto collect = [&collected](SyncProject entry) {
        if (!collected.contains(entry))
            collected.append(std::move(entry));
    };
    const auto localOf = [&](const Project &project) -> const SilverstackProject * {
        if (!hasText(project.silverstackProjectId))
            return nullptr;
        for (const SilverstackProject &local : silverstackProjects)
            if (local.id == *project.silverstackProjectId)
                return &local;
        return nullptr;
    };

    // 1. The projects the user administers: claimed when free, paired when locked to us.
    for (const Project &project : projects) {
        if (!project.admins.contains(userId))
            continue;
        const SilverstackProject *local = localOf(project);
        // A project locked to another machine is neither claimed nor paired; it is listed without
        // its Silverstack project.
        const bool free = !hasText(project.silverstackLockToUuid);
        if (local && free)
            claim(project);
        // A project claimed just now is listed unpaired first and paired when a later list shows
        // our lock. The check for an empty identity matters because an empty lock would otherwise
        // equal it.
        if (local && !m_systemUUID.isEmpty() && project.silverstackLockToUuid == m_systemUUID)
            collect(SyncProject(project, std::make_shared<const SilverstackProject>(*local)));
        else
            collect(SyncProject(project));
    }
    // 2. The projects that take part in transfers.
    for (const Project &project : projects)
        if (holdsTransfers(project))
            collect(SyncProject(project));
    // 3. Open Silverstack projects that no cloud project names (archived ones included).
    QSet<QString> named;
    for (const Project &project : projects)
        if (project.silverstackProjectId)
            named.insert(*project.silverstackProjectId);
    // The cloud project has shown up, so its request is settled. An entry may vanish here while
    // its call is still running, which is why the call looks for it before changing it.
    for (auto it = m_requests.begin(); it != m_requests.end();)
        it = named.contains(it.key()) ? m_requests.erase(it) : std::next(it);
    for (const SilverstackProject &local : silverstackProjects)
        if (local.opened && !named.contains(local.id))
            requestProject(local);
    return collected;
}

void TransferManager::claim(const Project &project)
{
    // Each new list leads here again while the lock is not yet visible, and m_claims keeps a
    // second claim from starting beside the first.
    if (m_systemUUID.isEmpty() || m_claims.contains(project.id))
        return;
    m_claims.append(project.id);
    QPointer<TransferManager> self(this);
    async::startDetached([self, projectId = project.id, name = project.name, uuid = m_systemUUID,
                             locks = m_locks]() -> QCoro::Task<void> {
        bool held = false;
        try {
            held = co_await locks->claim(uuid, projectId);
        } catch (...) {
            // Also removed on failure, or this project could not be claimed again by a later list.
            if (self)
                self->m_claims.removeAll(projectId);
            throw;
        }
        if (self)
            self->m_claims.removeAll(projectId);
        if (!held)
            transferManagerLog().warning(QStringLiteral("The Silverstack project of ") + name
                + QStringLiteral(" is locked to another machine"));
    });
}

void TransferManager::requestProject(const SilverstackProject &project)
{
    if (m_requests.contains(project.id))
        return;
    const QString companyId = m_currentCompany.value().id;
    if (companyId.isEmpty())
        return; // asked once the company is known
    // true means the call is under way, false that it was answered. Either value blocks another
    // request; restart() removes only the answered ones. Set before the task starts, so that a
    // list arriving meanwhile does not ask twice.
    m_requests.insert(project.id, true);
    QPointer<TransferManager> self(this);
    async::startDetached([self, project, companyId, &projects = m_projects]() -> QCoro::Task<void> {
        try {
            co_await projects.createProject(project, companyId);
        } catch (const firebase::RemoteError &e) {
            // Without an answer it is asked again on a later pass; a refusal is not.
            const bool unanswered = e.status() == firebase::RemoteStatus::Network
                || e.status() == firebase::RemoteStatus::Timeout;
            if (self && self->m_requests.contains(project.id)) {
                if (unanswered)
                    self->m_requests.remove(project.id);
                else
                    self->m_requests[project.id] = false;
            }
            throw;
        } catch (...) {
            if (self && self->m_requests.contains(project.id))
                self->m_requests[project.id] = false;
            throw;
        }
        if (self && self->m_requests.contains(project.id))
            self->m_requests[project.id] = false;
    });
}

// Lets one run work at a time, with a single place for the next list. If lists 2 and 3 arrive
// during the run for list 1, list 3 replaces list 2, which is never run. A caller that finds a run
// under way waits until the whole loop has ended.
QCoro::Task<void> TransferManager::handleSyncProjects(QList<SyncProject> syncProjects)
{
    if (!m_active || m_disposed)
        co_return;
    m_queued = std::move(syncProjects);
    QPointer<TransferManager> self(this);
    if (m_running) {
        // The run under way takes the list up when it ends.
        co_await qCoro(this, &TransferManager::runsIdle);
        co_return;
    }
    m_running = true;
    while (self && m_queued) {
        QList<SyncProject> list = std::move(*m_queued);
        // Moving the list out leaves the optional engaged, so without the reset the loop would
        // never end.
        m_queued.reset();
        // A run that fails is logged; the next list is taken up as usual.
        try {
            co_await run(std::move(list), m_epoch);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            transferManagerLog().severe(QStringLiteral("The workers could not be brought in line with the list: ")
                + QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        co_return;
    // Cleared before the signal, so that a list handed in by a listener starts a run of its own
    // instead of waiting for one that is over.
    m_running = false;
    Q_EMIT runsIdle();
}

QCoro::Task<void> TransferManager::run(QList<SyncProject> syncProjects, quint64 epoch)
{
    QPointer<TransferManager> self(this);
    // self is tested first, since the members may not be read once the manager is gone.
    const auto current = [&] { return self && !m_disposed && m_epoch == epoch; };
    transferManagerLog().info(QStringLiteral("SyncProjects updated.."));

    // Workers of projects that left the list stop.
    QSet<QString> listed;
    // Per project, the entry that gets the syncer: the first with an open Silverstack project.
    QMap<QString, qsizetype> syncEntry;
    for (qsizetype i = 0; i < syncProjects.size(); ++i) {
        const SyncProject &entry = syncProjects.at(i);
        const QString &id = entry.KestraneProject().id;
        listed.insert(id);
        if (entry.silverstackProject() && entry.silverstackProject()->opened
            && !syncEntry.contains(id))
            syncEntry.insert(id, i);
    }
    const auto gone = [&listed](const QString &id) { return !listed.contains(id); };
    // A syncer also ends when its project is still listed but its Silverstack project is no longer
    // open; the uploader and downloader of that project go on.
    for (auto &s :
        takeOut(m_syncers, [&](const QString &id) { return gone(id) || !syncEntry.contains(id); }))
        s.worker->dispose();
    for (auto &u : takeOut(m_uploaders, gone))
        stopUpload(std::move(u.worker));
    for (auto &d : takeOut(m_downloaders, gone))
        stopDownload(std::move(d.worker));

    // New uploaders and downloaders start once the old ones no longer touch the folders.
    while (current() && m_stopsInFlight > 0)
        co_await qCoro(this, &TransferManager::stopsEnded);
    // Repeated after each wait, as the manager may have been destroyed, disposed of or restarted
    // meanwhile.
    if (!current())
        co_return;
    auto readingUpload = m_localSettings->uploadRootFolder();
    const QString uploadRoot = co_await std::move(readingUpload);
    if (!current())
        co_return;
    auto readingDownload = m_localSettings->downloadRootFolder();
    const QString downloadRoot = co_await std::move(readingDownload);
    if (!current())
        co_return;
    const QString userId = m_userId.value_or(QString());

    // Nothing is awaited from here on, so the last check holds for the whole loop. With a plain
    // and then an open paired entry for one project, the first creates the uploader and downloader
    // and the second adds only the syncer.
    for (qsizetype i = 0; i < syncProjects.size(); ++i) {
        const SyncProject &entry = syncProjects.at(i);
        const Project &project = entry.KestraneProject();
        if (syncEntry.value(project.id, -1) == i && !runs(m_syncers, project.id)) {
            m_syncers.push_back({ project.id, m_workers->syncer(entry, userId) });
            transferManagerLog().info(QStringLiteral("Silverstack sync: ") + entry.silverstackProject()->name);
        }
        // A running uploader is left alone and keeps the entry and folder it was made with; a new
        // folder therefore needs restart().
        if (!runs(m_uploaders, project.id)) {
            m_uploaders.push_back({ project.id, m_workers->uploader(entry, uploadRoot, userId) });
            transferManagerLog().info(QStringLiteral("File upload: ") + project.name + QStringLiteral(" (")
                + project.id + QLatin1Char(')'));
        }
        if (!runs(m_downloaders, project.id)) {
            m_downloaders.push_back(
                { project.id, m_workers->downloader(entry, downloadRoot, userId) });
            transferManagerLog().info(QStringLiteral("File download: ") + project.name + QStringLiteral(" (")
                + project.id + QLatin1Char(')'));
        }
    }
}

QCoro::Task<void> TransferManager::setUploadRootFolder(QString path)
{
    co_await setRootFolder(std::move(path), true);
}

QCoro::Task<void> TransferManager::setDownloadRootFolder(QString path)
{
    co_await setRootFolder(std::move(path), false);
}

QCoro::Task<void> TransferManager::setRootFolder(QString path, bool upload)
{
    QPointer<TransferManager> self(this);
    auto readingOther
        = upload ? m_localSettings->downloadRootFolder() : m_localSettings->uploadRootFolder();
    const QString other = co_await std::move(readingOther);
    // The upload folder is always the first argument. An exception thrown by the check ends the
    // task before anything is stored. Only local values are used here, so the manager's existence
    // is tested afterwards.
    if (upload)
        checkRootFolders(path, other);
    else
        checkRootFolders(other, path);
    if (!self)
        co_return;
    auto storing = upload ? m_localSettings->setUploadRootFolder(path)
                          : m_localSettings->setDownloadRootFolder(path);
    co_await std::move(storing);
    // The new folder is already stored at this point; a manager disposed of meanwhile only skips
    // the restart and the notification.
    if (!self || m_disposed)
        co_return;
    // After a sign-out (or before the first sign-in) the folder waits for the next user.
    if (m_active && m_following)
        restart();
    notifyListeners();
}

void TransferManager::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is stopped, so that an identity, list or resumed run arriving from now
    // on is ignored. A second call returns above.
    m_disposed = true;
    m_identities.cancel();
    stopAll();
    m_speedTimer.cancel();
    m_lists.cancel();
    app::lifecycleTrace().append(QStringLiteral("TransferManager.dispose"));
}

} // namespace kestrane::transfer
