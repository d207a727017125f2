#include "app/screens.h"

#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/login/change_password_model.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/login_cubit.h"
#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/bins/bin_edit_repository.h"
#include "features/bins/bin_page_model.h"
#include "features/bins/comments_repository.h"
#include "features/browser/home_page_model.h"
#include "features/browser/zen_mode.h"
#include "features/demo/sign_up_badge.h"
#include "features/help/help_page_model.h"
#include "features/help/log_tail.h"
#include "features/navigation/navigation_drawer_model.h"
#include "features/navigation/navigator.h"
#include "features/onboarding/onboarding_model.h"
#include "features/onboarding/user_document_writer.h"
#include "features/projects/add_project_page_model.h"
#include "features/projects/projects_cubit.h"
#include "features/projects/projects_page_model.h"
#include "features/settings/user_settings.h"
#include "features/users/invite_user_model.h"
#include "repositories/cloud_function_repository.h"
#include "utils/date_time.h"

namespace kestrane::app
{
namespace
{

// The signed-in user as the consent page sees it: the record of the current user, the id of the
// identity that the session signed in.
class SessionSignedInUser : public onboarding::ISignedInUser
{
public:
    SessionSignedInUser(change_notifiers::CurrentUser &user, authentication::LoginCubit &session)
        : m_user(user)
        , m_session(session)
    {
    }
    bool hasBothConsents() const override
    {
        const users::UserInfo &user = m_user.value();
        return user.privacy.has_value() && user.terms.has_value();
    }
    onboarding::ConsentChoices storedChoices() const override
    {
        const users::UserInfo &user = m_user.value();
        return { user.crashReports, user.analytics, user.newsletter };
    }
    QString signedInUid() const override
    {
        if (const auto *loggedIn = m_session.state().as<authentication::LoginState::LoggedIn>())
            return loggedIn->user.id;
        return QString();
    }

private:
    change_notifiers::CurrentUser &m_user;
    authentication::LoginCubit &m_session;
};

} // namespace

// The services the screens share, made once from what the composition root lends.
struct Screens::Wiring {
    Services lent;
    std::shared_ptr<navigation::INavigator> navigator;
    std::shared_ptr<navigation::ISignOut> signOut;
    std::shared_ptr<authentication::login::ILoginSession> session;
    std::shared_ptr<authentication::login::IAccountClient> accounts;
    std::shared_ptr<help::ISupportTicketSender> supportTickets;
    std::shared_ptr<onboarding::ISignedInUser> signedInUser;
    std::shared_ptr<onboarding::IUserDocumentWriter> userDocuments;

    explicit Wiring(Services services)
        : lent(std::move(services))
    {
        if (lent.router)
            navigator = std::make_shared<navigation::RouterNavigator>(*lent.router);
        if (lent.loginCubit) {
            signOut = std::make_shared<navigation::LoginCubitSignOut>(*lent.loginCubit);
            session = std::make_shared<authentication::login::CubitLoginSession>(*lent.loginCubit);
            accounts = std::make_shared<authentication::login::FirebaseAccountClient>();
            supportTickets = help::cloudSupportTicketSender();
            userDocuments = std::make_shared<onboarding::DocumentStoreUserWriter>();
            if (lent.currentUser)
                signedInUser
                    = std::make_shared<SessionSignedInUser>(*lent.currentUser, *lent.loginCubit);
        }
    }
};

Screens::Screens(QObject *parent)
    : Screens(Services {}, parent)
{
}

Screens::Screens(Services services, QObject *parent)
    : QObject(parent)
    , m_wiring(std::make_unique<Wiring>(std::move(services)))
{
}

Screens::~Screens() = default;

void Screens::setServices(Services services)
{
    m_wiring = std::make_unique<Wiring>(std::move(services));
}

authentication::login::LoginPageModel *Screens::loginPage(QObject *owner)
{
    return new authentication::login::LoginPageModel(
        { m_wiring->session, m_wiring->accounts, m_wiring->navigator }, owner);
}

authentication::login::ChangePasswordModel *Screens::changePassword(QObject *owner)
{
    return new authentication::login::ChangePasswordModel(m_wiring->accounts, nullptr, owner);
}

authentication::MfaSettingsModel *Screens::mfaSettings(QObject *owner)
{
    authentication::MfaSettingsModel::Sources sources;
    sources.signOut = m_wiring->signOut;
    return new authentication::MfaSettingsModel(std::move(sources), owner);
}

bins::BinPageModel *Screens::binPage(QObject *owner, QObject *pageHolder)
{
    bins::BinPageModel::Sources sources;
    sources.cubit = qobject_cast<bins::BinCubit *>(pageHolder);
    if (m_wiring->lent.fullScreenNotifier)
        sources.fullScreen = &m_wiring->lent.fullScreenNotifier();
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject) {
        sources.project = [current] { return current->project(); };
        sources.projectChanges = current;
    }
    if (change_notifiers::CurrentUser *user = m_wiring->lent.currentUser) {
        sources.user = [user] { return user->value(); };
        sources.userChanges = user;
    }
    sources.navigator = m_wiring->navigator;
    if (m_wiring->lent.router) {
        sources.commentsRepository = [] { return std::make_unique<bins::CommentsRepository>(); };
        sources.binEditRepository = [] { return std::make_unique<bins::BinEditRepository>(); };
        sources.functions = repositories::getCloudFunctionRepository();
    }
    if (settings::UserSettings *settings = m_wiring->lent.userSettings) {
        sources.commentSettings.commentsOpen = [settings] { return settings->commentsOpen(); };
        sources.commentSettings.setCommentsOpen
            = [settings](bool open) { settings->setCommentsOpen(open); };
    }
    return new bins::BinPageModel(std::move(sources), owner);
}

users::InviteUserModel *Screens::inviteUser(QObject *owner, bool external)
{
    projects::Project project = projects::Project::empty();
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject)
        project = current->project();
    auto *model
        = new users::InviteUserModel(project.id, project.name, external, nullptr, nullptr, owner);
    model->setNavigator(m_wiring->navigator);
    return model;
}

browser::ZenMode *Screens::zenMode()
{
    if (m_wiring->lent.zenMode)
        return &m_wiring->lent.zenMode();
    if (!m_ownZenMode)
        m_ownZenMode = new browser::ZenMode(this);
    return m_ownZenMode;
}

browser::HomePageModel *Screens::homePage(QObject *owner)
{
    browser::HomePageModel::Sources sources;
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject) {
        sources.project = [current] { return current->project(); };
        sources.changes = current;
    }
    if (change_notifiers::CurrentUser *user = m_wiring->lent.currentUser) {
        sources.userUsesSecondFactor = [user] { return user->value().mfaEnabled; };
        sources.userChanges = user;
    }
    sources.navigator = m_wiring->navigator;
    return new browser::HomePageModel(std::move(sources), owner);
}

navigation::NavigationDrawerModel *Screens::navigationDrawer(QObject *owner)
{
    return new navigation::NavigationDrawerModel(
        { m_wiring->lent.currentUser, m_wiring->lent.currentProject, m_wiring->navigator,
            m_wiring->signOut, &navigation::PackageVersionCache::process() },
        owner);
}

demo::SignUpBadgeModel *Screens::signUpBadge(QObject *owner)
{
    return new demo::SignUpBadgeModel({ m_wiring->navigator, m_wiring->signOut }, owner);
}

help::HelpPageModel *Screens::helpPage(QObject *owner)
{
    help::HelpPageModel::Sources sources;
    sources.sender = m_wiring->supportTickets;
    sources.navigator = m_wiring->navigator;
    sources.logFilePath = &help::currentLogFilePath;
    sources.launchUrl = &help::launchUrl;
    return new help::HelpPageModel(std::move(sources), owner);
}

onboarding::OnBoardingModel *Screens::onBoarding(QObject *owner)
{
    return new onboarding::OnBoardingModel({ m_wiring->signedInUser, m_wiring->userDocuments,
                                               m_wiring->navigator, &utils::DateTime::nowUtc },
        owner);
}

projects::ProjectsPageModel *Screens::projectsPage(QObject *owner)
{
    projects::ProjectsPageModel::Sources sources;
    if (m_wiring->lent.projectsCubit)
        sources.cubit = &m_wiring->lent.projectsCubit();
    sources.currentUser = m_wiring->lent.currentUser;
    if (QPointer<change_notifiers::CurrentProject> current = m_wiring->lent.currentProject)
        sources.setCurrentProjectId = [current](const QString &id) {
            if (current)
                current->setCurrentProjectId(id);
        };
    sources.navigator = m_wiring->navigator;
    return new projects::ProjectsPageModel(std::move(sources), owner);
}

projects::AddProjectPageModel *Screens::addProjectPage(QObject *owner)
{
    projects::AddProjectPageModel::Sources sources;
    sources.functions = repositories::getCloudFunctionRepository();
    sources.projects = m_wiring->lent.projectsRepository;
    if (QPointer<change_notifiers::CurrentProject> current = m_wiring->lent.currentProject) {
        sources.currentProject = current.data();
        sources.currentProjectId
            = [current] { return current ? current->project().id : QString(); };
        sources.setCurrentProjectId = [current](const QString &id) {
            if (current)
                current->setCurrentProjectId(id);
        };
    }
    if (QPointer<change_notifiers::CurrentCompany> company = m_wiring->lent.currentCompany)
        sources.companyId = [company] { return company ? company->value().id : QString(); };
    if (QPointer<change_notifiers::CurrentUser> user = m_wiring->lent.currentUser)
        sources.userId = [user] { return user ? user->value().id : QString(); };
    sources.navigator = m_wiring->navigator;
    sources.launchUrl = &help::launchUrl;
    return new projects::AddProjectPageModel(std::move(sources), owner);
}

} // namespace kestrane::app
