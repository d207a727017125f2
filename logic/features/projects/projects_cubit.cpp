/*
 * Turns the signed-in user's live project list into states and runs the four changes to a project.
 * Each notification from the user object replaces the subscription, so at most one list feeds the
 * state. A change goes through run, which awaits the repository and emits a success state or logs
 * the failure. The list itself is updated only by the live subscription, not by these changes.
 */
#include "features/projects/projects_cubit.h"

#include "async/error_text.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QPointer>

#include <stdexcept>

namespace kestrane::projects
{
namespace
{

logging::Logger &projectsCubitLog()
{
    return utils::logger(utils::kProjectsCubitLogger);
}

} // namespace

ProjectsCubit::ProjectsCubit(
    change_notifiers::CurrentUser &currentUser, repositories::IProjectsRepository &projects)
    : state::Cubit<ProjectsState>(ProjectsState::initial())
    , m_currentUser(currentUser)
    , m_projects(projects)
{
    followUser();
    m_userConnection = connect(
        &m_currentUser, &state::ChangeNotifier::changed, this, &ProjectsCubit::followUser);
}

ProjectsCubit::~ProjectsCubit()
{
    // Also correct after close has run: disconnecting a connection that is already gone does
    // nothing.
    disconnect(m_userConnection);
}

// Runs on every change of the record, without comparing ids, so a new first name alone also
// subscribes afresh and passes through loadInProgress.
void ProjectsCubit::followUser()
{
    if (isClosed())
        return;
    const QString userId = m_currentUser.value().id;
    // Cancelling is done when cancel() returns: the list of an earlier user delivers nothing
    // from here on, and the subscription made below is the only live one.
    m_subscription.cancel();
    // With nobody signed in the last state stays, so the former list remains readable until
    // another user signs in.
    if (userId.isEmpty())
        return;
    // Emitted before listening, so that it cannot overwrite a list delivered while listen runs.
    emit(ProjectsState::loadInProgress());
    m_subscription = m_projects.projectsOfUser(userId).listen(
        [this](const QList<Project> &list) { emit(ProjectsState::loadSuccess(list)); });
}

struct ProjectsCubit::Action {
    QCoro::Task<void> (repositories::IProjectsRepository::*call)(const Project &);
    const char *failure;
    ProjectsState (*done)(Project);
};

QCoro::Task<void> ProjectsCubit::archive(Project project)
{
    // Static because run is a coroutine that keeps only a reference to the action; a local one
    // would be gone once archive returns with the task still suspended. The other three do the
    // same.
    static const Action action { &repositories::IProjectsRepository::archive,
        "Could not archive project: ", &ProjectsState::projectArchived };
    return run(action, std::move(project));
}

QCoro::Task<void> ProjectsCubit::restore(Project project)
{
    static const Action action { &repositories::IProjectsRepository::restore,
        "Could not restore project: ", &ProjectsState::projectRestored };
    return run(action, std::move(project));
}

QCoro::Task<void> ProjectsCubit::leave(Project project)
{
    static const Action action { &repositories::IProjectsRepository::leave,
        "Could not leave project: ", &ProjectsState::projectLeft };
    return run(action, std::move(project));
}

QCoro::Task<void> ProjectsCubit::remove(Project project)
{
    static const Action action { &repositories::IProjectsRepository::remove,
        "Could not delete project: ", &ProjectsState::projectDeleted };
    return run(action, std::move(project));
}

QCoro::Task<void> ProjectsCubit::run(const Action &action, Project project)
{
    const QPointer<ProjectsCubit> self(this);
    repositories::IProjectsRepository &repository = m_projects;
    try {
        // The project lives in the coroutine's frame, so the reference given to the repository
        // stays valid across the await.
        auto task = (repository.*action.call)(project);
        co_await std::move(task);
    } catch (const std::logic_error &) {
        // Has to come before the general handler, since std::logic_error is itself a
        // std::exception and would otherwise be logged and swallowed.
        throw;
    } catch (const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        projectsCubitLog().severe(QLatin1String(action.failure) + async::describeError(error).text, error);
        co_return;
    }
    // The cubit may have been destroyed during the await; the change is then done but there is
    // nobody to emit for.
    if (self)
        self->emit(action.done(std::move(project)));
}

void ProjectsCubit::close()
{
    if (isClosed())
        return;
    m_subscription.cancel();
    disconnect(m_userConnection);
    state::Cubit<ProjectsState>::close();
}

} // namespace kestrane::projects
