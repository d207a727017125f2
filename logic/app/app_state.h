#pragma once
// The composition root: builds every long-lived service once, in a fixed order, hands them to the
// state holders through their constructors and to the screens through Screens, and closes what it
// must when the application goes away.

#include "app/screens.h"
#include "router/router.h"
#include "state/provider_scope.h"

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace kestrane::authentication
{
class ILocalAuthFacade;
class FirebaseAuthFacade;
class LoginCubit;
class AuthStateNotifier;
} // namespace kestrane::authentication
namespace kestrane::repositories
{
class DatabaseRepository;
class BinsRepository;
class ClipsRepository;
class CompaniesRepository;
class ProjectsRepository;
class MessagingRepository;
class UsersRepository;
} // namespace kestrane::repositories
namespace kestrane::change_notifiers
{
class CurrentUser;
class CurrentProject;
class CurrentCompany;
} // namespace kestrane::change_notifiers
namespace kestrane::settings
{
class UserSettings;
class LocalSettingsRepository;
} // namespace kestrane::settings
namespace kestrane::jobs
{
class JobsRepository;
} // namespace kestrane::jobs
namespace kestrane::transfer
{
class TransfersRepository;
class TransferManager;
class TransferFigures;
} // namespace kestrane::transfer
namespace kestrane::browser
{
class ClipsCubit;
}
namespace kestrane::http
{
class HttpClient;
}
namespace kestrane::interceptor
{
class IConnectivityMonitor;
}

namespace kestrane::app
{

class AppState
{
public:
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // The composition step; never throws. A failure is logged and leaves the state failed.
    void initialize();
    bool initialized() const { return m_initialized; }
    bool failed() const { return m_failed; }

    // The provider lists around the application; false (an empty window) unless composed.
    bool build();
    // Closes the user settings, the session and the clips state holder, then tears down the
    // provider lists.
    void dispose();

    router::Router &router() const;
    state::ProviderScope &providers() { return *m_inner; }

    // Test support: runs before step `step` (1-based) of the composition; may throw.
    static void setStepHook(std::function<void(int step)> hook);

    // What the screens' models take of the composition (empty unless built).
    Screens::Services screenServices();
    bool hasRouter() const { return m_router != nullptr; }

    // What the composition made so far (checks of the composition order).
    const change_notifiers::CurrentUser *currentUser() const { return m_currentUser.get(); }
    const change_notifiers::CurrentCompany *currentCompany() const
    {
        return m_currentCompany.get();
    }
    const settings::UserSettings *userSettings() const { return m_userSettings.get(); }
    const settings::LocalSettingsRepository *localSettingsRepository() const
    {
        return m_localSettingsRepository.get();
    }
    authentication::LoginCubit *loginCubit() const { return m_loginCubit.get(); }
    browser::ClipsCubit *clipsCubit() const { return m_clipsCubit.get(); }

private:
    void compose();
    void initializeRouter();

    std::shared_ptr<authentication::ILocalAuthFacade> m_localAuthFacade;
    std::shared_ptr<repositories::DatabaseRepository> m_databaseRepository;
    std::shared_ptr<repositories::BinsRepository> m_binsRepository;
    std::shared_ptr<authentication::FirebaseAuthFacade> m_authFacade;
    std::shared_ptr<repositories::ClipsRepository> m_clipsRepository;
    std::shared_ptr<repositories::CompaniesRepository> m_companiesRepository;
    std::shared_ptr<repositories::ProjectsRepository> m_projectsRepository;
    std::shared_ptr<change_notifiers::CurrentUser> m_currentUser;
    std::shared_ptr<change_notifiers::CurrentProject> m_currentProject;
    std::shared_ptr<change_notifiers::CurrentCompany> m_currentCompany;
    std::shared_ptr<settings::UserSettings> m_userSettings;
    std::shared_ptr<settings::LocalSettingsRepository> m_localSettingsRepository;
    std::shared_ptr<jobs::JobsRepository> m_jobsRepository;
    std::shared_ptr<repositories::MessagingRepository> m_messagingRepository;
    std::shared_ptr<browser::ClipsCubit> m_clipsCubit;
    std::shared_ptr<authentication::LoginCubit> m_loginCubit;
    std::shared_ptr<repositories::UsersRepository> m_usersRepository;
    std::shared_ptr<transfer::TransfersRepository> m_transfersRepository;
    std::shared_ptr<authentication::AuthStateNotifier> m_authStateNotifier;
    std::shared_ptr<http::HttpClient> m_httpClient;
    std::shared_ptr<interceptor::IConnectivityMonitor> m_connectivityMonitor;
    std::shared_ptr<transfer::TransferManager> m_transferManager;
    // The manager's figures for the transfers and the jobs screens.
    std::unique_ptr<transfer::TransferFigures> m_transferFigures;

    bool m_initialized = false;
    bool m_failed = false;
    bool m_disposed = false;
    std::unique_ptr<router::Router> m_router;
    std::unique_ptr<state::ProviderScope> m_outer;
    std::unique_ptr<state::ProviderScope> m_inner;
};

} // namespace kestrane::app
