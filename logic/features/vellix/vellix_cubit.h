#pragma once
// The backup check of the current project: whether every file that the backup agent reports has
// at least three copies on destinations that count, and if not, which files lack them.

#include "async/clock.h"
#include "change_notifiers/project_id_follower.h"
#include "features/vellix/vellix_repository.h"
#include "features/vellix/vellix_state.h"
#include "state/cubit.h"

#include <memory>

namespace kestrane::vellix
{

// A file needs this many destinations that count.
inline constexpr int kMinimalBackups = 3;
// A destination's report counts for less than this long (365 days).
inline constexpr std::chrono::seconds kReportValidity { 31536000 };

// Files the agent writes about its own work, never judged: names that begin with one of
// "file_list-", "rsync_log-", "quorvane.toml", "fseventsd-", or end with ".mhl" or ".pfncopy"
// (case-sensitive).
bool isAgentFile(const QString &name);
// Whether the destination counts at now: enabled, and its last report less than 365 days before
// now (a report dated after now counts).
bool destinationCounts(const BackupDestination &destination, const utils::DateTime &now);

struct BackupCheck {
    QList<BackupDestination> destinations;
    QList<FileInfo> files;
};
// The destinations D and the files F, each file with the destinations of D that its backupIds
// name (each destination once, in the order of backupIds) and that count at now; agent files
// left out. Without files the result is empty; without destinations every file keeps none.
BackupCheck combineBackups(const QList<BackupDestination> &destinations,
    const QList<FileInfo> &files, const utils::DateTime &now);
// good with the destinations by name when every file has kMinimalBackups destinations, else bad
// with the files that lack them, by name.
VellixState evaluateBackups(const BackupCheck &check);

class VellixCubit : public state::Cubit<VellixState>
{
    Q_OBJECT
public:
    // Follows the project of currentProject at once and on each of its change notices. The
    // current time comes from the clock (the default clock when none).
    VellixCubit(change_notifiers::CurrentProject &currentProject,
        std::unique_ptr<IVellixRepository> repository, async::Clock *clock = nullptr);
    ~VellixCubit() override;

    // The project followed (empty until the first non-empty id).
    const QString &projectId() const { return m_project.projectId(); }
    const QList<BackupDestination> &destinations() const { return m_destinations; }
    const QList<FileInfo> &files() const { return m_files; }
    bool subscribed() const { return m_subscription.isActive(); }

    void close() override;

private:
    void checkBackups();

    change_notifiers::ProjectIdFollower m_project;
    std::unique_ptr<IVellixRepository> m_repository;
    async::Clock *m_clock;
    QList<BackupDestination> m_destinations;
    QList<FileInfo> m_files;
    async::Subscription m_subscription;
};

} // namespace kestrane::vellix
