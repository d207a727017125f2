#pragma once
// The current project's jobs, newest first, with or without the read ones.

#include "async/subscription.h"
#include "change_notifiers/project_id_follower.h"
#include "features/jobs/jobs_repository.h"
#include "features/jobs/jobs_state.h"
#include "state/cubit.h"

#include <functional>

namespace kestrane::settings
{
class UserSettings;
}

namespace kestrane::jobs
{

// The stored switch "show read jobs" of the user on this device.
struct ReadJobsSetting {
    std::function<bool()> get;
    std::function<void(bool)> set;

    static ReadJobsSetting of(settings::UserSettings &settings);
};

class JobsCubit : public state::Cubit<JobsState>
{
    Q_OBJECT
public:
    // Follows the current project at once and on each of its changes.
    JobsCubit(change_notifiers::CurrentProject &currentProject, IJobsRepository &jobs,
        settings::UserSettings &userSettings);
    JobsCubit(change_notifiers::CurrentProject &currentProject, IJobsRepository &jobs,
        ReadJobsSetting showReadJobs);
    ~JobsCubit() override;

    // The project whose jobs are followed (empty until one is chosen).
    const QString &projectId() const { return m_project.projectId(); }

    // Flips the stored switch and loads the jobs anew.
    void toggleShowRead();
    void close() override;

private:
    void load();

    change_notifiers::ProjectIdFollower m_project;
    IJobsRepository &m_jobs;
    ReadJobsSetting m_showReadJobs;
    async::Subscription m_subscription;
};

} // namespace kestrane::jobs
