/*
 * Keeps a list of one project's jobs live and publishes it as a state. A project change or a flip
 * of the read switch leads to load, which announces loading, replaces the subscription and then
 * emits a loaded state for each list delivered. Closing ends the subscription and the project
 * following before the base class closes.
 */
#include "features/jobs/jobs_cubit.h"

#include "features/settings/user_settings.h"
#include "utils/text_form.h"

namespace kestrane::jobs
{

QString JobsState::toString() const
{
    if (is<Initial>())
        return QStringLiteral("JobsState.initial()");
    if (is<Loading>())
        return QStringLiteral("JobsState.loading()");
    // With the two other states ruled out above, the pointer is taken to be set; a new state needs
    // its own branch before this line.
    const Loaded &loaded = *as<Loaded>();
    return QStringLiteral("JobsState.loaded(showRead: ") + utils::textOf(loaded.showRead)
        + QStringLiteral(", jobs: ") + utils::textOf(loaded.jobs) + QLatin1Char(')');
}

ReadJobsSetting ReadJobsSetting::of(settings::UserSettings &settings)
{
    // Both functions keep a bare pointer, so the settings must outlive them.
    return { [s = &settings] { return s->showReadJobs(); },
        [s = &settings](bool value) { s->setShowReadJobs(value); } };
}

JobsCubit::JobsCubit(change_notifiers::CurrentProject &currentProject, IJobsRepository &jobs,
    settings::UserSettings &userSettings)
    : JobsCubit(currentProject, jobs, ReadJobsSetting::of(userSettings))
{
}

JobsCubit::JobsCubit(change_notifiers::CurrentProject &currentProject, IJobsRepository &jobs,
    ReadJobsSetting showReadJobs)
    : state::Cubit<JobsState>(JobsState::initial())
    , m_project(currentProject)
    , m_jobs(jobs)
    , m_showReadJobs(std::move(showReadJobs))
{
    // Following starts last, since load uses the repository, the switch and the subscription.
    m_project.start(this, [this] { load(); });
}

JobsCubit::~JobsCubit() = default;

void JobsCubit::toggleShowRead()
{
    if (isClosed())
        return;
    m_showReadJobs.set(!m_showReadJobs.get());
    if (!projectId().isEmpty())
        load();
}

// Cancelling is synchronous, so after a burst of project changes only the subscription of the
// newest project is left.
void JobsCubit::load()
{
    emit(JobsState::loading());
    m_subscription.cancel();
    const bool showRead = m_showReadJobs.get();
    // The captured switch value is the one this list was requested with, so the state stays
    // consistent with its jobs.
    m_subscription
        = m_jobs.jobs(projectId(), showRead).listen([this, showRead](const QList<JobInfo> &jobs) {
              emit(JobsState::loaded(showRead, jobs));
          });
}

void JobsCubit::close()
{
    m_subscription.cancel();
    m_project.stop();
    state::Cubit<JobsState>::close();
}

} // namespace kestrane::jobs
