#include "features/projects/projects_cubit.h"

#include "async/error_text.h"
#include "logging/logger.h"

#include <QPointer>

#include <stdexcept>

namespace kestrane::projects
{
namespace
{

logging::Logger &log()
{
    return logging::Logger::get(QStringLiteral("ProjectsCubit"));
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
    disconnect(m_userConnection);
}

void ProjectsCubit::followUser()
{
    if (isClosed())
        return;
    const QString userId = m_currentUser.value().id;
    // Cancelling is done when cancel() returns: the list of an earlier user delivers nothing
    // from here on, and the subscription made below is the only live one.
    m_subscription.cancel();
    if (userId.isEmpty())
        return;
    emit(ProjectsState::loadInProgress());
    m_subscription = m_projects.projectsOfUser(userId).listen(
        [this](const QList<Project> &list) { emit(ProjectsState::loadSuccess(list)); });
}

QCoro::Task<void> ProjectsCubit::archive(Project project)
{
    return run(Operation::Archive, std::move(project));
}

QCoro::Task<void> ProjectsCubit::restore(Project project)
{
    return run(Operation::Restore, std::move(project));
}

QCoro::Task<void> ProjectsCubit::leave(Project project)
{
    return run(Operation::Leave, std::move(project));
}

QCoro::Task<void> ProjectsCubit::remove(Project project)
{
    return run(Operation::Delete, std::move(project));
}

QCoro::Task<void> ProjectsCubit::run(Operation operation, Project project)
{
    const QPointer<ProjectsCubit> self(this);
    repositories::IProjectsRepository &repository = m_projects;
    const char *prefix = nullptr;
    try {
        switch (operation) {
        case Operation::Archive: {
            prefix = "Could not archive project: ";
            auto task = repository.archive(project);
            co_await std::move(task);
            break;
        }
        case Operation::Restore: {
            prefix = "Could not restore project: ";
            auto task = repository.restore(project);
            co_await std::move(task);
            break;
        }
        case Operation::Leave: {
            prefix = "Could not leave project: ";
            auto task = repository.leave(project);
            co_await std::move(task);
            break;
        }
        case Operation::Delete: {
            prefix = "Could not delete project: ";
            auto task = repository.remove(project);
            co_await std::move(task);
            break;
        }
        }
    } catch (const std::logic_error &) {
        throw;
    } catch (const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        log().severe(QLatin1String(prefix) + async::describeError(error).text, error);
        co_return;
    }
    if (!self)
        co_return;
    switch (operation) {
    case Operation::Archive:
        self->emit(ProjectsState::projectArchived(std::move(project)));
        break;
    case Operation::Restore:
        self->emit(ProjectsState::projectRestored(std::move(project)));
        break;
    case Operation::Leave:
        self->emit(ProjectsState::projectLeft(std::move(project)));
        break;
    case Operation::Delete:
        self->emit(ProjectsState::projectDeleted(std::move(project)));
        break;
    }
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
