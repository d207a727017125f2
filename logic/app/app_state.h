#pragma once
// The composition root: builds every long-lived service once, in a fixed order, provides them to
// the screens by type and closes what it must when the application goes away.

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
}
namespace kestrane::transfer
{
class TransfersRepository;
class TransferManager;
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

    std::shared_ptr<authentication::ILocalAuthFacade> localAuthFacade;
    std::shared_ptr<repositories::DatabaseRepository> databaseRepository;
    std::shared_ptr<repositories::BinsRepository> binsRepository;
    std::shared_ptr<authentication::FirebaseAuthFacade> authFacade;
    std::shared_ptr<repositories::ClipsRepository> clipsRepository;
    std::shared_ptr<repositories::CompaniesRepository> companiesRepository;
    std::shared_ptr<repositories::ProjectsRepository> projectsRepository;
    std::shared_ptr<change_notifiers::CurrentUser> currentUser;
    std::shared_ptr<change_notifiers::CurrentProject> currentProject;
    std::shared_ptr<change_notifiers::CurrentCompany> currentCompany;
    std::shared_ptr<settings::UserSettings> userSettings;
    std::shared_ptr<settings::LocalSettingsRepository> localSettingsRepository;
    std::shared_ptr<jobs::JobsRepository> jobsRepository;
    std::shared_ptr<repositories::MessagingRepository> messagingRepository;
    std::shared_ptr<browser::ClipsCubit> clipsCubit;
    std::shared_ptr<authentication::LoginCubit> loginCubit;
    std::shared_ptr<repositories::UsersRepository> usersRepository;
    std::shared_ptr<transfer::TransfersRepository> transfersRepository;
    std::shared_ptr<authentication::AuthStateNotifier> authStateNotifier;
    std::shared_ptr<http::HttpClient> httpClient;
    std::shared_ptr<interceptor::IConnectivityMonitor> connectivityMonitor;
    std::shared_ptr<transfer::TransferManager> transferManager;

private:
    void compose();
    void initializeRouter();

    bool m_initialized = false;
    bool m_failed = false;
    bool m_disposed = false;
    std::unique_ptr<router::Router> m_router;
    std::unique_ptr<state::ProviderScope> m_outer;
    std::unique_ptr<state::ProviderScope> m_inner;
};

// The process-wide router, set once by the composition root.
router::Router &appRouter();
bool hasAppRouter();

} // namespace kestrane::app
