/*
 * Keeps a project's members sorted for display and carries out changes to them, telling results as
 * states. The list comes from a database stream followed from construction on; the operations
 * never edit it themselves. They are coroutines that the cubit may not outlive, so after an await
 * they emit only through a QPointer. A refused write becomes an error state and other write
 * failures reach the caller, while a failed invitation is told on the page.
 */
#include "features/users/users_cubit.h"

#include "async/error_text.h"
#include "generated/l10n/l10n.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/write_failure.h"

#include <QPointer>

#include <algorithm>

namespace kestrane::users
{
namespace
{

logging::Logger &usersCubitLog()
{
    return utils::logger(utils::kUsersCubitLogger);
}

std::shared_ptr<l10n::S> texts()
{
    return l10n::S::current();
}

// By UTF-16 code units, capitals before small letters, no locale rules.
int compareCodes(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

UsersCubit::UsersCubit(projects::Project project, UserInfo signedInUser,
    repositories::IDatabaseRepository &database,
    std::shared_ptr<repositories::CloudFunctionRepository> functions)
    : state::SubscribedCubit<UsersState>(UsersState::initial())
    , m_database(database)
    , m_functions(std::move(functions))
    , m_project(std::move(project))
    , m_user(std::move(signedInUser))
{
    // Called from the body, once m_database and m_project are set, because the subscription uses
    // both.
    watchUsers();
}

UsersCubit::~UsersCubit()
{
    // The listener captures a plain this, so it must not run once destruction goes on to the
    // members.
    unfollow();
}

// First name decides, then last name, then e-mail. Equal members give false both ways, as
// std::stable_sort requires. By code units "Zoe" comes before "ann".
bool UsersCubit::displayOrder(const UserInfo &a, const UserInfo &b)
{
    if (const int c = compareCodes(a.firstName, b.firstName))
        return c < 0;
    if (const int c = compareCodes(a.lastName, b.lastName))
        return c < 0;
    return compareCodes(a.email, b.email) < 0;
}

void UsersCubit::watchUsers()
{
    follow(m_database.users(m_project.id).listen([this](const QList<UserInfo> &list) {
        QList<UserInfo> sorted = list;
        // Stable, so members equal in all three fields keep the order in which they arrived.
        std::stable_sort(sorted.begin(), sorted.end(), &UsersCubit::displayOrder);
        emit(UsersState::loaded(std::move(sorted)));
    }));
}

QCoro::Task<void> UsersCubit::setPermission(QString userId, Permission permission, bool value)
{
    // Holds for either value, since only the user and the permission are compared.
    if (userId == m_user.id && permission == Permission::admin) {
        emit(UsersState::error(texts()->users_cant_remove_my_admin_permission()));
        co_return;
    }
    // Taken before the await: if the cubit is destroyed while the write runs, this pointer becomes
    // null, whereas this would dangle.
    const QPointer<UsersCubit> self(this);
    std::exception_ptr failure;
    try {
        auto write = m_database.setUserPermissions(m_project.id, userId, permission, value);
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success emits nothing; a changed list can come only through the stream.
    if (failure)
        tellRefusal(self, failure);
}

// A change that the cloud refuses (the administrator's right taken while the page was open) is
// told on the page; any other failure reaches the caller.
void UsersCubit::tellRefusal(const QPointer<UsersCubit> &self, const std::exception_ptr &failure)
{
    // Tested before self, so that other failures reach the caller even when the cubit is gone.
    if (!utils::isRefusal(failure))
        std::rethrow_exception(failure);
    usersCubitLog().warning(QStringLiteral("A change of the members was refused: ")
        + async::describeError(failure).text);
    if (self)
        self->emit(UsersState::error(QStringLiteral(
            "You are no longer an administrator of this project: the change was not made.")));
}

QCoro::Task<void> UsersCubit::deleteUser(UserInfo member)
{
    // Decided before the database is asked, so no removal of the signed-in user is sent from here.
    if (member.id == m_user.id) {
        emit(UsersState::error(texts()->users_cantDeleteCurrentUser()));
        co_return;
    }
    const QPointer<UsersCubit> self(this);
    std::exception_ptr failure;
    try {
        auto removal = m_database.removeUser(m_project.id, member.id);
        co_await std::move(removal);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        tellRefusal(self, failure);
        co_return;
    }
    // The names come from the by-value parameter, which lives in the coroutine's frame and so
    // survives the await.
    if (self)
        self->emit(UsersState::message(
            texts()->users_removed_from_project(member.firstName, member.lastName)));
}

QCoro::Task<void> UsersCubit::reInviteUser(UserInfo member)
{
    // Absent permissions count as no administrator's right. Only this right is sent: a member
    // holding admin and download is invited with admin set to true and no mention of download.
    const bool admin = member.permissions && member.permissions->contains(Permission::admin);
    const QVariantMap userInfo { { QStringLiteral("firstName"), member.firstName },
        { QStringLiteral("lastName"), member.lastName }, { QStringLiteral("email"), member.email },
        { QStringLiteral("permissions"), QVariantMap { { QStringLiteral("admin"), admin } } } };
    const QVariantMap arguments { { QStringLiteral("userInfo"), userInfo },
        { QStringLiteral("projectId"), m_project.id },
        { QStringLiteral("projectName"), m_project.name },
        { QStringLiteral("projectDemo"), false } };
    // The local shared pointer keeps the functions object alive across the await, even if the
    // cubit and its m_functions go. Without one of its own, the cubit uses the repository from
    // getCloudFunctionRepository().
    std::shared_ptr<repositories::CloudFunctionRepository> functions
        = m_functions ? m_functions : repositories::getCloudFunctionRepository();
    const QPointer<UsersCubit> self(this);
    std::exception_ptr failure;
    try {
        auto call = functions->call(QStringLiteral("invite_user"), arguments);
        co_await std::move(call);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // Unlike the two writes, no caught failure is rethrown: refusals and other errors alike are
    // logged and shown with one text. The log entry is made even when the cubit is gone.
    if (failure) {
        usersCubitLog().warning(
            QStringLiteral("Invite error: ") + async::describeError(failure).text, failure);
        if (self)
            self->emit(UsersState::error(texts()->invite_could_not_invite_user()));
        co_return;
    }
    if (self)
        self->emit(UsersState::message(texts()->invite_sending_invite_to_email(member.email)));
}

} // namespace kestrane::users
