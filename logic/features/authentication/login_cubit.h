#pragma once
// The session state holder: turns the facade's identity events into the nine session states,
// signs in with e-mail and password and the second factor, signs out, asks for password-reset
// mails, and, while a user is signed in, follows the user's record: current user and company,
// the second-factor flag of the ID token, the crash-report and analytics switches and the
// device's notification token.

#include "app/target_platform.h"
#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/collection_switches.h"
#include "features/authentication/credentials.h"
#include "features/authentication/local_auth_facade.h"
#include "features/authentication/login_state.h"
#include "features/authentication/scaffold_messenger.h"
#include "repositories/companies_repository.h"
#include "repositories/database_repository.h"
#include "repositories/messaging_repository.h"
#include "state/cubit.h"

#include <QCoroTask>
#include <QMap>

#include <functional>
#include <memory>
#include <vector>

namespace kestrane::authentication
{

class LoginCubit : public state::Cubit<LoginState>
{
    Q_OBJECT
public:
    // What the holder takes from its surroundings besides its eight collaborators.
    struct Environment {
        ScaffoldMessenger *messenger = nullptr; // null: rootScaffoldMessengerKey()
        std::function<QCoro::Task<QMap<QString, QString>>()> readVault; // empty: Vault
        std::function<QCoro::Task<QString>()> deviceId; // empty: getDeviceId
        ICollectionSwitches *switches = nullptr; // null: the default app's switches
        app::TargetPlatform platform = app::currentPlatform();
        std::optional<QString> demoUserId; // none: the setting "demo.userId"
        std::optional<QString> supportEmail; // none: the setting "supportAddress"
    };

    LoginCubit(change_notifiers::CurrentUser &currentUser,
        change_notifiers::CurrentProject &currentProject,
        change_notifiers::CurrentCompany &currentCompany, IAuthFacade &authFacade,
        repositories::IDatabaseRepository &databaseRepository,
        repositories::ICompaniesRepository &companiesRepository,
        repositories::IMessagingRepository &messagingRepository, ILocalAuthFacade &localAuthFacade);
    LoginCubit(change_notifiers::CurrentUser &currentUser,
        change_notifiers::CurrentProject &currentProject,
        change_notifiers::CurrentCompany &currentCompany, IAuthFacade &authFacade,
        repositories::IDatabaseRepository &databaseRepository,
        repositories::ICompaniesRepository &companiesRepository,
        repositories::IMessagingRepository &messagingRepository, ILocalAuthFacade &localAuthFacade,
        Environment environment);
    ~LoginCubit() override;

    QCoro::Task<void> login(Credentials credentials, bool retry = false);
    QCoro::Task<void> completeMfaChallenge(QString code, MFAInfoWithCredential credential);
    QCoro::Task<void> localAuthentication(QString uid, bool useErrorDialogs);
    QCoro::Task<void> resetPassword(QString email);
    QCoro::Task<void> logout();
    QCoro::Task<void> checkSavedCredentials();
    void close() override;

private:
    QCoro::Task<void> onAuthStateChanged(AuthUserInfo identity);
    QCoro::Task<void> postLogin(QString uid);
    QCoro::Task<void> onUserRecord(users::UserInfo user, quint64 session);
    QCoro::Task<void> enableCrashReportsAndAnalytics(users::UserInfo user);
    QCoro::Task<void> registerForNotifications(QString uid);
    QCoro::Task<void> setNotificationToken(QString uid, QString token);
    void showNotice(const QString &text, int seconds);

    change_notifiers::CurrentUser &m_currentUser;
    change_notifiers::CurrentProject &m_currentProject;
    change_notifiers::CurrentCompany &m_currentCompany;
    IAuthFacade &m_authFacade;
    repositories::IDatabaseRepository &m_databaseRepository;
    repositories::ICompaniesRepository &m_companiesRepository;
    repositories::IMessagingRepository &m_messagingRepository;
    ILocalAuthFacade &m_localAuthFacade;
    Environment m_env;
    std::unique_ptr<ICollectionSwitches> m_ownSwitches;

    bool m_explicitLogin = false;
    bool m_skipSavedCredentials = false;
    // Counts the sign-ins and sign-outs: a record handler that finishes after a newer one of
    // them has started leaves the session alone.
    quint64 m_session = 0;
    // The e-mail address of the account signed in, for a user record that has none.
    QString m_accountEmail;
    async::Subscription m_userRecord;
    async::Subscription m_company;
    std::vector<async::Subscription> m_tokenRefresh;
    async::Subscription m_identities;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::authentication
