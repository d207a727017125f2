/*
 * Builds and tears down the application's object graph in a fixed order of calls: initialize,
 * build, screenServices, dispose. The first makes the long-lived services and the router and keeps
 * a failure as a flag. The second puts those services into an outer provider scope and lays an
 * inner scope over it, whose cubits are made from them. The third hands out bare pointers to the
 * services and getters into the scopes. The last closes three of the long-lived objects and then
 * the scopes, the inner before the outer.
 */
#include "app/app_state.h"

#include "app/routes.h"
#include "app/sign_in_redirect.h"
#include "app/target_platform.h"
#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/auth_state_notifier.h"
#include "features/authentication/consented_identities.h"
#include "features/authentication/local_auth_facade.h"
#include "features/authentication/login_cubit.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/thumbnail_cache.h"
#include "features/browser/zen_mode.h"
#include "features/colourlab/colourlab_importer.h"
#include "features/company/company_cubit.h"
#include "features/company/company_users_cubit.h"
#include "features/jobs/jobs_cubit.h"
#include "features/jobs/jobs_repository.h"
#include "features/player/full_screen_notifier.h"
#include "features/projects/projects_cubit.h"
#include "features/reports/reports_cubit.h"
#include "features/settings/local_settings_repository.h"
#include "features/settings/local_settings_root_folders.h"
#include "features/settings/settings_cubit.h"
#include "features/settings/user_settings.h"
#include "features/silverstack/silverstack_repository.h"
#include "features/transfer/manager_figures.h"
#include "features/transfer/running_project_workers.h"
#include "features/transfer/transfer_manager.h"
#include "features/transfer/transfers_cubit.h"
#include "features/transfer/transfers_repository.h"
#include "features/users/users_cubit.h"
#include "features/vellix/vellix_cubit.h"
#include "features/vellix/vellix_dashboard_cubit.h"
#include "firebase/auth/firebase_auth.h"
#include "http/http_client.h"
#include "interceptor/connectivity_monitor.h"
#include "interceptor/retry_on_connection_change_interceptor.h"
#include "logging/logger.h"
#include "repositories/bins_repository.h"
#include "repositories/clips_repository.h"
#include "repositories/companies_repository.h"
#include "repositories/database_repository.h"
#include "repositories/document_store.h"
#include "repositories/firestore_sync_repository.h"
#include "repositories/messaging_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/users_repository.h"
#include "utils/loggers.h"

#include <stdexcept>

namespace kestrane::app
{
namespace
{

// Shared by every AppState in the process and kept until setStepHook replaces it; an empty
// function switches the reports off.
std::function<void(int)> g_stepHook;

logging::Logger &appStateLog()
{
    return utils::logger(utils::kAppLogger);
}

// A service of the provider scope, made at the first call (the scope is read at each call).
template <typename T>
std::function<T &()> madeBy(const std::unique_ptr<state::ProviderScope> &scope)
{
    // Captures the unique_ptr itself by reference, not the scope in it. So a getter can be made
    // while the scope is still null, as initializeRouter does with m_outer, but it may be called
    // only after build has filled it, and the unique_ptr must outlive the getter.
    return [&scope]() -> T & { return scope->get<T>(); };
}

// Registers a cubit whose end is close(). Objects that end with dispose(), and those that are
// created eagerly, are registered with addFactory directly.
template <typename T>
void closeWith(state::ProviderScope &scope, std::function<std::shared_ptr<T>()> make)
{
    scope.addFactory<T>([make] { return make(); }, [](T &t) { t.close(); });
}

} // namespace

void AppState::setStepHook(std::function<void(int)> hook)
{
    g_stepHook = std::move(hook);
}

AppState::AppState() = default;

AppState::~AppState()
{
    dispose();
}

// Lets no exception out: a caller learns of a failure from build, which then returns false. The
// flag m_initialized is set only after the whole of compose has run, so a half-made graph never
// counts as initialised.
void AppState::initialize()
{
    try {
        compose();
        m_initialized = true;
    } catch (const std::exception &e) {
        appStateLog().severe(QString::fromStdString(e.what()));
        m_failed = true;
    } catch (...) {
        appStateLog().severe(QStringLiteral("Unknown error"));
        m_failed = true;
    }
}

// The order is binding, since the constructors take references to members made further up:
// LoginCubit alone dereferences eight of them. Moving a line above one it depends on would
// dereference a null pointer.
void AppState::compose()
{
    int step = 0;
    // Counts first and then reports, so the hook sees 1 to 24. It runs between two services: at 7
    // m_clipsRepository exists and m_companiesRepository is still null. A hook that throws ends
    // compose there, and initialize records the failure.
    auto next = [&step] {
        ++step;
        if (g_stepHook)
            g_stepHook(step);
    };
    next(); // 1. phones only: analytics and its route observer
    next();
    m_localAuthFacade = std::make_shared<authentication::DesktopLocalAuthFacade>();
    next();
    // Every request of the document store carries the signed-in user's ID token: the store's
    // rules decide by it.
    repositories::setDocumentStoreTokens(firebase::FirebaseAuth::instance().tokenProvider());
    m_databaseRepository = std::make_shared<repositories::DatabaseRepository>();
    next();
    m_binsRepository = std::make_shared<repositories::BinsRepository>();
    next();
    m_authFacade = std::make_shared<authentication::FirebaseAuthFacade>();
    next();
    m_clipsRepository = std::make_shared<repositories::ClipsRepository>();
    next();
    m_companiesRepository = std::make_shared<repositories::CompaniesRepository>();
    next();
    m_projectsRepository
        = std::make_shared<repositories::ProjectsRepository>(*m_companiesRepository);
    next();
    m_currentUser = std::make_shared<change_notifiers::CurrentUser>();
    next();
    m_currentProject = std::make_shared<change_notifiers::CurrentProject>(*m_projectsRepository);
    next();
    // Starts from a default-constructed company; no company is loaded at this point.
    m_currentCompany = std::make_shared<change_notifiers::CurrentCompany>(company::Company {});
    next();
    m_userSettings = std::make_shared<settings::UserSettings>(
        *m_currentProject, *m_projectsRepository, *m_databaseRepository);
    next();
    m_localSettingsRepository = std::make_shared<settings::LocalSettingsRepository>();
    next();
    m_jobsRepository = std::make_shared<jobs::JobsRepository>();
    next();
    m_messagingRepository = std::make_shared<repositories::MessagingRepository>();
    next();
    // The thumbnails are warmed into the cache that the clip cards load them through.
    m_clipsCubit = std::make_shared<browser::ClipsCubit>(
        *m_currentProject, *m_clipsRepository, nullptr, &browser::ThumbnailCache::instance());
    next();
    m_loginCubit = std::make_shared<authentication::LoginCubit>(*m_currentUser, *m_currentProject,
        *m_currentCompany, *m_authFacade, *m_databaseRepository, *m_companiesRepository,
        *m_messagingRepository, *m_localAuthFacade);
    next();
    m_usersRepository = std::make_shared<repositories::UsersRepository>();
    next();
    m_transfersRepository = std::make_shared<transfer::TransfersRepository>();
    next();
    m_authStateNotifier = std::make_shared<authentication::AuthStateNotifier>(*m_loginCubit);
    next();
    m_httpClient = std::make_shared<http::HttpClient>();
    m_connectivityMonitor = std::make_shared<interceptor::NetworkInformationMonitor>();
    // Installed before the client is lent to the transfer workers below, so that their requests
    // already pass through the retry. The monitor is kept as a member beside the client, for the
    // interceptor to work with.
    interceptor::installRetryOnConnectionChange(*m_httpClient, *m_connectivityMonitor);
    next();
    // On other platforms m_transferManager and m_transferFigures stay null. The code that uses
    // them has to allow for that: build leaves the manager out of the scope, the settings cubit
    // takes a substitute, and the screens get a null figures pointer.
    if (isMacOS()) {
        // The transfers start for a signed-in user who has given both consents, not before.
        transfer::TransferManagerOptions transferOptions;
        transferOptions.identities = authentication::consentedIdentities(*m_loginCubit);
        m_transferManager = std::make_shared<transfer::TransferManager>(*m_authFacade,
            *m_projectsRepository, std::make_unique<silverstack::SilverstackRepository>(),
            std::make_unique<repositories::FireStoreSyncRepository>(),
            std::make_unique<settings::LocalSettingsRepository>(), *m_currentCompany,
            std::make_unique<transfer::RunningProjectWorkers>(
                *m_authFacade, *m_jobsRepository, *m_transfersRepository, *m_httpClient),
            std::make_unique<transfer::SilverstackLockRepository>(), std::move(transferOptions));
        // Reads from the manager through a reference, so it can only be made once the manager
        // exists.
        m_transferFigures = std::make_unique<transfer::ManagerTransferFigures>(*m_transferManager);
    }
    next();
    // Comes last because the router needs the login cubit, the current user and the auth state
    // notifier right away. The provider scopes do not exist yet; the routes reach into them
    // through getters that are called later.
    initializeRouter();
    next(); // 24. composed
}

void AppState::initializeRouter()
{
    // A second router would replace the one whose address has been handed out by router() and
    // screenServices(), so a repeated call is refused.
    if (m_router)
        throw std::logic_error("Field 'router' has already been initialized.");
    RouteServices services;
    // Here m_outer is still null. The getter works from build onwards, and a route that needs the
    // notifier must not be opened earlier.
    services.fullScreenNotifier = madeBy<player::FullScreenNotifier>(m_outer);
    // Reads the id at each call; a copy taken now would stay that of the user at start-up.
    services.currentUserId = [this] { return m_currentUser->value().id; };
    services.vellixRepository = [] { return std::make_unique<vellix::VellixRepository>(); };
    services.binsRepository
        = [this]() -> repositories::IBinsRepository & { return *m_binsRepository; };
    // Makes a new cubit at each call and gives it to the caller, with the project and the user as
    // they are at that moment.
    services.usersCubit = [this] {
        return std::make_unique<users::UsersCubit>(
            m_currentProject->project(), m_currentUser->value(), *m_databaseRepository);
    };

    router::Router::Options options;
    options.routes = Routes::table(services);
    options.errorBuilder = &Routes::errorPage;
    options.initialLocation = QStringLiteral("/splashScreen");
    // The router gets a bare pointer, while m_authStateNotifier keeps the ownership. SIGNAL turns
    // the signature into a string, so the compiler does not notice when changed() is renamed in
    // the notifier; this line has to be changed with it.
    options.refreshListenable = m_authStateNotifier.get();
    options.refreshSignal = SIGNAL(changed());
    options.redirect = sessionRedirect(*m_loginCubit, *m_currentUser);
    m_router = std::make_unique<router::Router>(std::move(options));
}

router::Router &AppState::router() const
{
    // Throws before initializeRouter has run, and also after a compose that failed on the way
    // there.
    if (!m_router)
        throw std::logic_error("The router has not been initialised");
    return *m_router;
}

bool AppState::build()
{
    if (m_failed || !m_initialized)
        return false;
    // The scopes are built once. A repeated call keeps them and the cubits they hold, and still
    // answers true.
    if (m_outer)
        return true;
    using state::Creation;
    m_outer = std::make_unique<state::ProviderScope>();
    state::ProviderScope &outer = *m_outer;
    // These objects were made by compose and are shared with the scope. They are added without a
    // clean-up function, which is why dispose closes the user settings, the login cubit and the
    // clips cubit itself.
    outer.addInstance<browser::ClipsCubit>(m_clipsCubit);
    outer.addInstance<authentication::LoginCubit>(m_loginCubit);
    outer.addInstance<repositories::IDatabaseRepository>(m_databaseRepository);
    outer.addInstance<repositories::IBinsRepository>(m_binsRepository);
    outer.addInstance<repositories::IClipsRepository>(m_clipsRepository);
    outer.addInstance<repositories::IProjectsRepository>(m_projectsRepository);
    outer.addInstance<change_notifiers::CurrentUser>(m_currentUser);
    outer.addInstance<change_notifiers::CurrentProject>(m_currentProject);
    outer.addInstance<change_notifiers::CurrentCompany>(m_currentCompany);
    outer.addInstance<settings::UserSettings>(m_userSettings);
    outer.addFactory<player::FullScreenNotifier>(
        [] { return std::make_shared<player::FullScreenNotifier>(); },
        [](player::FullScreenNotifier &n) { n.dispose(); });
    outer.addFactory<browser::ZenMode>([] { return std::make_shared<browser::ZenMode>(); },
        [](browser::ZenMode &z) { z.dispose(); });
    // The manager is the one instance here that gets a clean-up function: it is disposed together
    // with the outer scope, and dispose does not name it.
    if (m_transferManager)
        outer.addInstance<transfer::TransferManager>(
            m_transferManager, [](transfer::TransferManager &t) { t.dispose(); });
    // Eager, as screenServices has no getter whose first call would create the importer.
    outer.addFactory<colourlab::ColourlabImporter>(
        [this] {
            return std::make_shared<colourlab::ColourlabImporter>(
                *m_currentProject, *m_clipsRepository);
        },
        [](colourlab::ColourlabImporter &c) { c.dispose(); }, Creation::Eager);

    // Has the outer scope as its parent, so a lookup here also finds what is registered there:
    // screenServices asks the inner scope for ZenMode, which only the outer one holds. The bare
    // parent pointer means that the outer scope must outlive this one.
    m_inner = std::make_unique<state::ProviderScope>(m_outer.get());
    state::ProviderScope &inner = *m_inner;
    // The factories from here on capture this and dereference the members when they run, not when
    // they are registered. The members must therefore stay set for as long as a scope may still
    // create something.
    closeWith<projects::ProjectsCubit>(inner, [this] {
        return std::make_shared<projects::ProjectsCubit>(*m_currentUser, *m_projectsRepository);
    });
    closeWith<reports::ReportsCubit>(inner, [this] {
        return std::make_shared<reports::ReportsCubit>(*m_clipsRepository, *m_currentProject);
    });
    closeWith<jobs::JobsCubit>(inner, [this] {
        return std::make_shared<jobs::JobsCubit>(
            *m_currentProject, *m_jobsRepository, *m_userSettings);
    });
    closeWith<company::CompanyCubit>(inner, [this] {
        return std::make_shared<company::CompanyCubit>(*m_projectsRepository, *m_currentCompany);
    });
    closeWith<company::CompanyUsersCubit>(inner, [this] {
        return std::make_shared<company::CompanyUsersCubit>(*m_currentCompany, *m_usersRepository);
    });
    closeWith<settings::SettingsCubit>(inner, [this] {
        // The transfer manager stores a root folder and restarts the transfers below it; without
        // a manager the folder goes into the local settings alone.
        std::shared_ptr<transfer::IRootFolders> roots = m_transferManager;
        if (!roots)
            roots
                = std::make_shared<settings::LocalSettingsRootFolders>(*m_localSettingsRepository);
        return std::make_shared<settings::SettingsCubit>(
            std::move(roots), *m_currentCompany, *m_localSettingsRepository);
    });
    closeWith<vellix::VellixCubit>(inner, [this] {
        return std::make_shared<vellix::VellixCubit>(
            *m_currentProject, std::make_unique<vellix::VellixRepository>());
    });
    closeWith<vellix::VellixDashboardCubit>(inner, [this] {
        return std::make_shared<vellix::VellixDashboardCubit>(*m_currentCompany, *m_currentUser,
            std::make_unique<vellix::VellixDashboardRepository>());
    });
    inner.addFactory<transfer::TransfersCubit>(
        [this] {
            return std::make_shared<transfer::TransfersCubit>(
                *m_currentProject, *m_currentUser, *m_transfersRepository);
        },
        [](transfer::TransfersCubit &t) { t.close(); }, Creation::Eager);
    return true;
}

Screens::Services AppState::screenServices()
{
    Screens::Services services;
    // Before a successful build there are no scopes to read from, so the caller gets a default
    // Services without any of the pointers and getters below.
    if (!m_inner)
        return services;
    // Pointers are for objects that compose has made, and they are only lent: this object must
    // outlive the screens that use them. Cubits of the scopes go out as getters, so asking for the
    // services does not create them yet.
    services.router = m_router.get();
    services.loginCubit = m_loginCubit.get();
    services.currentUser = m_currentUser.get();
    services.currentProject = m_currentProject.get();
    services.currentCompany = m_currentCompany.get();
    services.projectsRepository = m_projectsRepository.get();
    services.databaseRepository = m_databaseRepository.get();
    services.projectsCubit = madeBy<projects::ProjectsCubit>(m_inner);
    services.zenMode = madeBy<browser::ZenMode>(m_inner);
    services.vellixDashboardCubit = madeBy<vellix::VellixDashboardCubit>(m_inner);
    services.jobsCubit = madeBy<jobs::JobsCubit>(m_inner);
    services.clipsCubit = m_clipsCubit.get();
    services.userSettings = m_userSettings.get();
    services.binsRepository = m_binsRepository.get();
    services.clipsRepository = m_clipsRepository.get();
    // The same scope as in the route services, so the routes and the screens share one notifier.
    services.fullScreenNotifier = madeBy<player::FullScreenNotifier>(m_outer);
    services.settingsCubit = madeBy<settings::SettingsCubit>(m_inner);
    services.transfersCubit = madeBy<transfer::TransfersCubit>(m_inner);
    services.transferFigures = m_transferFigures.get();
    services.reportsCubit = madeBy<reports::ReportsCubit>(m_inner);
    return services;
}

void AppState::dispose()
{
    // The second flag matters after a failed compose, when members closed below may still be null.
    // The first makes the destructor harmless after an explicit dispose.
    if (m_disposed || !m_initialized)
        return;
    m_disposed = true;
    // These three go before the scopes, whose cubits were built on the same services. Closing does
    // not destroy them: the shared pointers keep the objects in memory, so references held by the
    // cubits stay valid while those are closed.
    m_userSettings->close();
    m_loginCubit->close();
    m_clipsCubit->close();
    // Both scopes are null when build was never called. The inner one goes first because its
    // parent is the outer one and its cubits may still look up or use what that holds.
    if (m_inner)
        m_inner->dispose();
    if (m_outer)
        m_outer->dispose();
}

} // namespace kestrane::app
