#include "app/app_state.h"

#include "app/demo_account.h"
#include "app/routes.h"
#include "app/sign_in_redirect.h"
#include "app/target_platform.h"
#include "async/tasks.h"
#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/auth_state_notifier.h"
#include "features/authentication/local_auth_facade.h"
#include "features/authentication/login_cubit.h"
#include "features/browser/clips_cubit.h"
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
#include "features/settings/settings_cubit.h"
#include "features/settings/user_settings.h"
#include "features/silverstack/silverstack_repository.h"
#include "features/transfer/transfer_manager.h"
#include "features/transfer/transfers_cubit.h"
#include "features/transfer/transfers_repository.h"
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

router::Router *g_router = nullptr;
std::function<void(int)> g_stepHook;

logging::Logger &log()
{
    return utils::logger(utils::kAppLogger);
}

template <typename T>
void closeWith(state::ProviderScope &scope, std::function<std::shared_ptr<T>()> make)
{
    scope.addFactory<T>([make] { return make(); }, [](T &t) { t.close(); });
}

} // namespace

router::Router &appRouter()
{
    if (!g_router)
        throw std::logic_error("The router has not been initialised");
    return *g_router;
}

bool hasAppRouter()
{
    return g_router != nullptr;
}

void AppState::setStepHook(std::function<void(int)> hook)
{
    g_stepHook = std::move(hook);
}

AppState::AppState() = default;

AppState::~AppState()
{
    dispose();
    if (g_router == m_router.get())
        g_router = nullptr;
}

void AppState::initialize()
{
    try {
        compose();
        m_initialized = true;
    } catch (const std::exception &e) {
        log().severe(QString::fromStdString(e.what()));
        m_failed = true;
    } catch (...) {
        log().severe(QStringLiteral("Unknown error"));
        m_failed = true;
    }
}

void AppState::compose()
{
    int step = 0;
    auto next = [&step] {
        ++step;
        if (g_stepHook)
            g_stepHook(step);
    };
    next(); // 1. phones only: analytics and its route observer
    next();
    localAuthFacade = std::make_shared<authentication::FakeLocalAuthFacade>();
    next();
    // Every request of the document store carries the signed-in user's ID token: the store's
    // rules decide by it.
    repositories::setDocumentStoreTokens(firebase::FirebaseAuth::instance().tokenProvider());
    databaseRepository = std::make_shared<repositories::DatabaseRepository>();
    next();
    binsRepository = std::make_shared<repositories::BinsRepository>();
    next();
    authFacade = std::make_shared<authentication::FirebaseAuthFacade>();
    next();
    clipsRepository = std::make_shared<repositories::ClipsRepository>();
    next();
    companiesRepository = std::make_shared<repositories::CompaniesRepository>();
    next();
    projectsRepository = std::make_shared<repositories::ProjectsRepository>(*companiesRepository);
    next();
    currentUser = std::make_shared<change_notifiers::CurrentUser>();
    next();
    currentProject = std::make_shared<change_notifiers::CurrentProject>(*projectsRepository);
    next();
    currentCompany = std::make_shared<change_notifiers::CurrentCompany>(company::Company {});
    next();
    userSettings = std::make_shared<settings::UserSettings>(
        *currentProject, *projectsRepository, *databaseRepository);
    next();
    localSettingsRepository = std::make_shared<settings::LocalSettingsRepository>();
    next();
    jobsRepository = std::make_shared<jobs::JobsRepository>();
    next();
    messagingRepository = std::make_shared<repositories::MessagingRepository>();
    next();
    clipsCubit = std::make_shared<browser::ClipsCubit>(*currentProject, *clipsRepository);
    next();
    loginCubit = std::make_shared<authentication::LoginCubit>(*currentUser, *currentProject,
        *currentCompany, *authFacade, *databaseRepository, *companiesRepository,
        *messagingRepository, *localAuthFacade);
    next();
    usersRepository = std::make_shared<repositories::UsersRepository>();
    next();
    transfersRepository = std::make_shared<transfer::TransfersRepository>();
    next();
    authStateNotifier = std::make_shared<authentication::AuthStateNotifier>(*loginCubit);
    next();
    httpClient = std::make_shared<http::HttpClient>();
    connectivityMonitor = std::make_shared<interceptor::NetworkInformationMonitor>();
    interceptor::installRetryOnConnectionChange(*httpClient, *connectivityMonitor);
    next();
    if (isMacOS()) {
        transferManager = std::make_shared<transfer::TransferManager>(*authFacade, *jobsRepository,
            *transfersRepository, *projectsRepository,
            std::make_unique<silverstack::SilverstackRepository>(),
            std::make_unique<repositories::FireStoreSyncRepository>(),
            std::make_unique<settings::LocalSettingsRepository>(), *currentCompany, *httpClient);
    }
    next();
    initializeRouter();
    next(); // 24. composed
}

void AppState::initializeRouter()
{
    if (g_router)
        throw std::logic_error("Field 'router' has already been initialized.");
    RouteServices services;
    services.fullScreenNotifier = [this]() -> player::FullScreenNotifier & {
        return m_outer->get<player::FullScreenNotifier>();
    };
    services.currentUserId = [this] { return currentUser->value().id; };

    router::Router::Options options;
    options.routes = Routes::table(services);
    options.errorBuilder = &Routes::errorPage;
    options.initialLocation = QStringLiteral("/splashScreen");
    options.refreshListenable = authStateNotifier.get();
    options.refreshSignal = SIGNAL(changed());
    options.redirect = [this](const router::RouterState &state) -> std::optional<QString> {
        return signInRedirect(
            { state.location.toString(), loginCubit->state(), currentUser->value(),
                [this] { async::startDetached(loginCubit->login(demoAccount().credentials())); } });
    };
    m_router = std::make_unique<router::Router>(std::move(options));
    g_router = m_router.get();
}

router::Router &AppState::router() const
{
    if (!m_router)
        throw std::logic_error("The router has not been initialised");
    return *m_router;
}

bool AppState::build()
{
    if (m_failed || !m_initialized)
        return false;
    if (m_outer)
        return true;
    using state::Creation;
    m_outer = std::make_unique<state::ProviderScope>();
    state::ProviderScope &outer = *m_outer;
    outer.addInstance<browser::ClipsCubit>(clipsCubit);
    outer.addInstance<authentication::LoginCubit>(loginCubit);
    outer.addInstance<repositories::IDatabaseRepository>(databaseRepository);
    outer.addInstance<repositories::IBinsRepository>(binsRepository);
    outer.addInstance<repositories::IClipsRepository>(clipsRepository);
    outer.addInstance<repositories::IProjectsRepository>(projectsRepository);
    outer.addInstance<change_notifiers::CurrentUser>(currentUser);
    outer.addInstance<change_notifiers::CurrentProject>(currentProject);
    outer.addInstance<change_notifiers::CurrentCompany>(currentCompany);
    outer.addInstance<settings::UserSettings>(userSettings);
    outer.addFactory<player::FullScreenNotifier>(
        [] { return std::make_shared<player::FullScreenNotifier>(); },
        [](player::FullScreenNotifier &n) { n.dispose(); });
    outer.addFactory<browser::ZenMode>([] { return std::make_shared<browser::ZenMode>(); },
        [](browser::ZenMode &z) { z.dispose(); });
    if (transferManager)
        outer.addInstance<transfer::TransferManager>(
            transferManager, [](transfer::TransferManager &t) { t.dispose(); });
    outer.addFactory<colourlab::ColourlabImporter>(
        [this] {
            return std::make_shared<colourlab::ColourlabImporter>(
                *currentProject, *clipsRepository);
        },
        [](colourlab::ColourlabImporter &c) { c.dispose(); }, Creation::Eager);

    m_inner = std::make_unique<state::ProviderScope>(m_outer.get());
    state::ProviderScope &inner = *m_inner;
    closeWith<projects::ProjectsCubit>(inner, [this] {
        return std::make_shared<projects::ProjectsCubit>(*currentUser, *projectsRepository);
    });
    closeWith<reports::ReportsCubit>(inner, [this] {
        return std::make_shared<reports::ReportsCubit>(*clipsRepository, *currentProject);
    });
    closeWith<jobs::JobsCubit>(inner, [this] {
        return std::make_shared<jobs::JobsCubit>(*currentProject, *jobsRepository, *userSettings);
    });
    closeWith<company::CompanyCubit>(inner, [this] {
        return std::make_shared<company::CompanyCubit>(*projectsRepository, *currentCompany);
    });
    closeWith<company::CompanyUsersCubit>(inner, [this] {
        return std::make_shared<company::CompanyUsersCubit>(*currentCompany, *usersRepository);
    });
    closeWith<settings::SettingsCubit>(inner, [this] {
        return std::make_shared<settings::SettingsCubit>(
            transferManager.get(), *currentCompany, *localSettingsRepository);
    });
    closeWith<vellix::VellixCubit>(inner, [this] {
        return std::make_shared<vellix::VellixCubit>(
            *currentProject, std::make_unique<vellix::VellixRepository>());
    });
    closeWith<vellix::VellixDashboardCubit>(inner, [this] {
        return std::make_shared<vellix::VellixDashboardCubit>(
            *currentCompany, *currentUser, std::make_unique<vellix::VellixDashboardRepository>());
    });
    inner.addFactory<transfer::TransfersCubit>(
        [this] {
            return std::make_shared<transfer::TransfersCubit>(
                *currentProject, *currentUser, *transfersRepository);
        },
        [](transfer::TransfersCubit &t) { t.close(); }, Creation::Eager);
    return true;
}

void AppState::dispose()
{
    if (m_disposed || !m_initialized)
        return;
    m_disposed = true;
    userSettings->close();
    loginCubit->close();
    clipsCubit->close();
    if (m_inner)
        m_inner->dispose();
    if (m_outer)
        m_outer->dispose();
}

} // namespace kestrane::app
