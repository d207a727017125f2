#pragma once
// The signed-in user's projects, followed live, and the four changes a user makes to one of them
// from the projects page: archive, restore, leave and delete.

#include "change_notifiers/current_user.h"
#include "features/projects/projects_state.h"
#include "repositories/projects_repository.h"
#include "state/cubit.h"

#include <QCoroTask>
#include <QMetaObject>

namespace kestrane::projects
{

class ProjectsCubit : public state::Cubit<ProjectsState>
{
    Q_OBJECT
public:
    // Follows the user at once (loadInProgress when somebody is signed in) and on every change
    // of the user's record.
    ProjectsCubit(
        change_notifiers::CurrentUser &currentUser, repositories::IProjectsRepository &projects);
    ~ProjectsCubit() override;

    // Each awaits the repository's operation and then emits its success state with the project
    // as given. A failure of the cloud is logged at severe ("Could not archive project: " and the
    // error's text) and emits nothing; a programming error (std::logic_error) propagates.
    QCoro::Task<void> archive(Project project);
    QCoro::Task<void> restore(Project project);
    QCoro::Task<void> leave(Project project);
    QCoro::Task<void> remove(Project project); // "delete"

    // Ends the live list and stops following the user.
    void close() override;

    // Whether a live list is subscribed (tests).
    bool subscribed() const { return m_subscription.isActive(); }

private:
    void followUser();
    // A change of one project: its repository call, the log text of its failure, its state.
    struct Action;
    QCoro::Task<void> run(const Action &action, Project project);

    change_notifiers::CurrentUser &m_currentUser;
    repositories::IProjectsRepository &m_projects;
    async::Subscription m_subscription;
    QMetaObject::Connection m_userConnection;
};

} // namespace kestrane::projects
