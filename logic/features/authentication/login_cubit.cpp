#include "features/authentication/login_cubit.h"

#include "logging/logger.h"

namespace kestrane::authentication
{
namespace
{
logging::Logger &log()
{
    return logging::Logger::get(QStringLiteral("LoginCubit"));
}
} // namespace

LoginCubit::LoginCubit(change_notifiers::CurrentUser &currentUser,
    change_notifiers::CurrentProject &currentProject, change_notifiers::CurrentCompany &,
    IAuthFacade &authFacade, repositories::IDatabaseRepository &,
    repositories::CompaniesRepository &, repositories::IMessagingRepository &, ILocalAuthFacade &)
    : Cubit(LoginState::initial())
    , m_currentUser(currentUser)
    , m_currentProject(currentProject)
    , m_authFacade(authFacade)
{
    m_identities = m_authFacade.onAuthStateChanged().listen(
        [this](const AuthUserInfo &identity) { onAuthStateChanged(identity); });
}

void LoginCubit::onAuthStateChanged(const AuthUserInfo &identity)
{
    if (identity.uid.isEmpty()) {
        emit(LoginState::loggedOut());
        return;
    }
    m_currentProject.setCurrentUserId(identity.uid);
    users::UserInfo user = m_currentUser.value();
    user.id = identity.uid;
    user.email = identity.email;
    m_currentUser.setValue(user);
    emit(LoginState::loggedIn(user));
}

QCoro::Task<void> LoginCubit::login(Credentials credentials, bool)
{
    log().info(QStringLiteral("Sign-in is not available in this build"));
    co_return;
}

void LoginCubit::close()
{
    m_identities.cancel();
    Cubit::close();
}

} // namespace kestrane::authentication
