#pragma once
// The session state holder. Until the authentication facade signs in for real, it turns the
// facade's identity events into loggedIn / loggedOut and keeps the current user and project told.

#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/credentials.h"
#include "features/authentication/local_auth_facade.h"
#include "features/authentication/login_state.h"
#include "repositories/companies_repository.h"
#include "repositories/database_repository.h"
#include "repositories/messaging_repository.h"
#include "state/cubit.h"

#include <QCoroTask>

namespace kestrane::authentication
{

class LoginCubit : public state::Cubit<LoginState>
{
    Q_OBJECT
public:
    LoginCubit(change_notifiers::CurrentUser &currentUser,
        change_notifiers::CurrentProject &currentProject,
        change_notifiers::CurrentCompany &currentCompany, IAuthFacade &authFacade,
        repositories::IDatabaseRepository &databaseRepository,
        repositories::CompaniesRepository &companiesRepository,
        repositories::IMessagingRepository &messagingRepository, ILocalAuthFacade &localAuthFacade);

    QCoro::Task<void> login(Credentials credentials, bool retry = false);
    void close() override;

private:
    void onAuthStateChanged(const AuthUserInfo &identity);

    change_notifiers::CurrentUser &m_currentUser;
    change_notifiers::CurrentProject &m_currentProject;
    IAuthFacade &m_authFacade;
    async::Subscription m_identities;
};

} // namespace kestrane::authentication
