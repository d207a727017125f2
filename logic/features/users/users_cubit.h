#pragma once
// The members of one project for the users page: the live list of the project's member
// documents, sorted for display, and the three actions of an administrator on a member: one
// permission on or off, the removal from the project, and the invitation sent again. The outcome
// of an action is a one-off notice (UsersState::Error or UsersState::Message).

#include "async/stream.h"
#include "features/projects/project.h"
#include "features/users/users_state.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/database_repository.h"
#include "state/subscribed_cubit.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <memory>

namespace kestrane::users
{

class UsersCubit : public state::SubscribedCubit<UsersState>
{
    Q_OBJECT
public:
    // Starts in initial and follows the project's members at once. The invitation goes through
    // the given server functions (none: the application's, taken when it is sent).
    UsersCubit(projects::Project project, UserInfo signedInUser,
        repositories::IDatabaseRepository &database,
        std::shared_ptr<repositories::CloudFunctionRepository> functions = nullptr);
    ~UsersCubit() override;

    // The members' order on the page: first name, last name, e-mail, each by character codes.
    static bool displayOrder(const UserInfo &a, const UserInfo &b);

    // One's own "admin" is refused with a notice whatever the value; any other change is written
    // and arrives back through the live list. A write that the cloud refuses (the signed-in user
    // is no administrator any more) ends with a notice; any other failed write fails the task.
    QCoro::Task<void> setPermission(QString userId, Permission permission, bool value);
    // Removing oneself is refused with a notice; another member's removal ends with the notice
    // naming the member. A refused removal ends with a notice as above; any other failed removal
    // fails the task.
    QCoro::Task<void> deleteUser(UserInfo member);
    // "invite_user" again, with the member's names, e-mail and only the "admin" permission. A
    // failure is logged and shown as a notice.
    QCoro::Task<void> reInviteUser(UserInfo member);

    const projects::Project &project() const { return m_project; }
    const UserInfo &signedInUser() const { return m_user; }

private:
    void watchUsers();
    static void tellRefusal(const QPointer<UsersCubit> &self, const std::exception_ptr &failure);

    repositories::IDatabaseRepository &m_database;
    std::shared_ptr<repositories::CloudFunctionRepository> m_functions;
    projects::Project m_project;
    UserInfo m_user;
};

} // namespace kestrane::users
