#pragma once
// The data manager's engine: follows the signed-in user (the demo account excepted), pairs the
// user's cloud projects with the Silverstack projects on this machine, claims free Silverstack
// links for this machine, asks the cloud for the projects that no cloud project names yet, and
// runs per cloud project a syncer (while its paired Silverstack project is open), an uploader
// and a downloader. It publishes the uploads' total speed and time remaining, and it is where
// the upload and download roots change. On a platform other than macOS it stays inert.
//
// Runs of handleSyncProjects never overlap: a list that comes during a run is taken up when the
// run ends, and of several such lists only the newest. Uploaders and downloaders that a restart
// or a list took away are stopped, and new ones start only once those stops have ended.
// The pairing runs again on the newest lists when the current company's id changes, so that a
// project that waited for the company is asked for then.

#include "app/target_platform.h"
#include "async/clock.h"
#include "async/stream.h"
#include "change_notifiers/current_company.h"
#include "features/authentication/auth_facade.h"
#include "features/settings/local_settings_repository.h"
#include "features/silverstack/silverstack_repository.h"
#include "features/transfer/project_workers.h"
#include "features/transfer/root_folders.h"
#include "features/transfer/silverstack_lock_repository.h"
#include "features/transfer/sync_project.h"
#include "features/transfer/upload_queue_info.h"
#include "repositories/firestore_sync_repository.h"
#include "repositories/projects_repository.h"
#include "state/change_notifier.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane::transfer
{

struct TransferManagerOptions {
    async::Clock *clock = nullptr; // the default clock when none
    std::optional<QString> systemUuid; // none: the machine's (utils::getSystemUUID)
    std::optional<QString> demoUserId; // none: the setting "demo.userId"
    app::TargetPlatform platform = app::currentPlatform();
    // The lists of the Silverstack projects on the machine; none: the Silverstack repository's.
    std::optional<async::Stream<silverstack::SilverstackProjects>> silverstackProjects;
    // The identities to follow; none: every identity the authentication facade reports. The
    // composition root hands in the session's users who have given both consents
    // (authentication::consentedIdentities), so that nothing starts before.
    std::optional<async::Stream<authentication::AuthUserInfo>> identities;
};

class TransferManager : public state::ChangeNotifier, public IRootFolders
{
    Q_OBJECT
    Q_PROPERTY(QString totalSpeed READ totalSpeed NOTIFY changed)
public:
    using Options = TransferManagerOptions;

    // The sync repository is kept and not used.
    TransferManager(authentication::IAuthFacade &authFacade,
        repositories::IProjectsRepository &projects,
        std::unique_ptr<silverstack::SilverstackRepository> silverstack,
        std::unique_ptr<repositories::FireStoreSyncRepository> sync,
        std::unique_ptr<settings::ILocalSettingsRepository> localSettings,
        change_notifiers::CurrentCompany &currentCompany,
        std::unique_ptr<ProjectWorkerFactory> workers, std::unique_ptr<ISilverstackLocks> locks,
        Options options = {});
    ~TransferManager() override;

    // "" while no uploader runs, else the sum of the uploaders' speeds as a size and "/s".
    QString totalSpeed() const;
    // Zero while no uploader runs, else the sum of the uploaders' times remaining.
    std::chrono::milliseconds timeRemaining() const;
    // The queues of every uploader, in creation order, sorted into their four lists.
    UploadQueueInfo uploadQueue() const;

    // Store the root (after checking it against the other one: RootFolderError), restart the
    // workers of the user followed (none after a sign-out) and notify.
    QCoro::Task<void> setUploadRootFolder(QString path) override;
    QCoro::Task<void> setDownloadRootFolder(QString path) override;

    // The pairs of the followed user's cloud projects and the machine's Silverstack projects,
    // paired anew on a change of either list or of the current company's id.
    async::Stream<QList<SyncProject>> getSyncProjects();
    // Claims and project requests happen on the way (without waiting).
    QList<SyncProject> projectCombiner(const QList<projects::Project> &projects,
        const silverstack::SilverstackProjects &silverstackProjects);
    // Brings the workers in line with the list; ends when the run that took the list up ended.
    QCoro::Task<void> handleSyncProjects(QList<SyncProject> syncProjects);

    // Stops every worker and the timer; identities reported later are ignored.
    void dispose();

    // The project ids of the running workers, in creation order.
    QStringList syncerProjectIds() const;
    QStringList uploaderProjectIds() const;
    QStringList downloaderProjectIds() const;
    // Uploaders and downloaders whose stop has not ended yet.
    int stopsInFlight() const { return m_stopsInFlight; }

Q_SIGNALS:
    void runsIdle();
    void stopsEnded();

private:
    template <typename W> struct Running {
        QString projectId;
        std::unique_ptr<W> worker;
    };

    void follow(const authentication::AuthUserInfo &identity);
    void restart();
    void stopAll();
    void stopUpload(std::unique_ptr<ProjectUploadWorker> worker);
    void stopDownload(std::unique_ptr<ProjectDownloadWorker> worker);
    void stopped();
    void tick();
    void claim(const projects::Project &project);
    void requestProject(const silverstack::SilverstackProject &project);
    QCoro::Task<void> run(QList<SyncProject> syncProjects, quint64 epoch);
    QCoro::Task<void> setRootFolder(QString path, bool upload);

    authentication::IAuthFacade &m_authFacade;
    repositories::IProjectsRepository &m_projects;
    std::unique_ptr<silverstack::SilverstackRepository> m_silverstack;
    std::unique_ptr<repositories::FireStoreSyncRepository> m_sync;
    std::unique_ptr<settings::ILocalSettingsRepository> m_localSettings;
    change_notifiers::CurrentCompany &m_currentCompany;
    std::unique_ptr<ProjectWorkerFactory> m_workers;
    std::shared_ptr<ISilverstackLocks> m_locks; // shared with the claims under way
    async::Clock &m_clock;
    QString m_demoUserId;
    std::optional<async::Stream<silverstack::SilverstackProjects>> m_silverstackProjects;
    bool m_active = false; // macOS
    bool m_disposed = false;

    QString m_systemUUID;
    std::optional<QString> m_userId;
    bool m_following = false; // a real user is signed in
    async::Subscription m_identities;
    async::Subscription m_lists;
    // The current company's id at each change of the company.
    async::StreamController<QString> m_companyIds;
    async::TimerHandle m_speedTimer;
    std::optional<QString> m_publishedSpeed;

    std::vector<Running<ProjectSyncWorker>> m_syncers;
    std::vector<Running<ProjectUploadWorker>> m_uploaders;
    std::vector<Running<ProjectDownloadWorker>> m_downloaders;
    int m_stopsInFlight = 0;

    // Every stop of all workers starts a new epoch: a run of an older one makes no workers.
    quint64 m_epoch = 0;
    bool m_running = false;
    std::optional<QList<SyncProject>> m_queued;

    // Claims under way, by project id.
    QStringList m_claims;
    // Project requests by Silverstack id: under way (true) or answered (false), until the
    // user's list names the Silverstack project.
    QMap<QString, bool> m_requests;
};

} // namespace kestrane::transfer
