#pragma once
// The composition root's hand-over to QML: each screen's model, made with the running
// application's services. QML reaches it as AppRoot.screens; a page makes its model from it and
// hands it on to the parts it holds (the drawer, the lock screen, the sign-up badge) as their
// required property "screens". The model lives as long as the owner it is made for.
//
// Without services (no composition root, or before it ran, or after it went) every model is made
// over none, as a page shown outside the application. Tests derive from it to hand the screens
// their fakes.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

Q_MOC_INCLUDE("features/authentication/login/change_password_model.h")
Q_MOC_INCLUDE("features/authentication/login/login_page_model.h")
Q_MOC_INCLUDE("features/authentication/mfa_settings/mfa_settings_model.h")
Q_MOC_INCLUDE("features/browser/clip_detail_page_model.h")
Q_MOC_INCLUDE("features/browser/clips_page_model.h")
Q_MOC_INCLUDE("features/browser/dailies_search_delegate.h")
Q_MOC_INCLUDE("features/bins/bin_page_model.h")
Q_MOC_INCLUDE("features/browser/home_page_model.h")
Q_MOC_INCLUDE("features/browser/zen_mode.h")
Q_MOC_INCLUDE("features/demo/sign_up_badge.h")
Q_MOC_INCLUDE("features/help/help_page_model.h")
Q_MOC_INCLUDE("features/jobs/jobs_page_model.h")
Q_MOC_INCLUDE("features/navigation/navigation_drawer_model.h")
Q_MOC_INCLUDE("features/onboarding/onboarding_model.h")
Q_MOC_INCLUDE("features/projects/add_project_page_model.h")
Q_MOC_INCLUDE("features/projects/projects_page_model.h")
Q_MOC_INCLUDE("features/transfer/transfers_page_model.h")
Q_MOC_INCLUDE("features/reports/reports_page_model.h")
Q_MOC_INCLUDE("features/statistics/project_statistics_model.h")
Q_MOC_INCLUDE("features/vellix/vellix_dashboard_page_model.h")
Q_MOC_INCLUDE("features/vellix/vellix_missing_files_page_model.h")
Q_MOC_INCLUDE("features/users/users_page_model.h")
Q_MOC_INCLUDE("features/users/invite_user_model.h")
Q_MOC_INCLUDE("features/settings/settings_page_model.h")
Q_MOC_INCLUDE("features/settings/api_settings_model.h")

namespace kestrane::router
{
class Router;
}
namespace kestrane::authentication
{
class LoginCubit;
class MfaSettingsModel;
namespace login
{
class ChangePasswordModel;
class LoginPageModel;
} // namespace login
} // namespace kestrane::authentication
namespace kestrane::change_notifiers
{
class CurrentUser;
class CurrentProject;
class CurrentCompany;
} // namespace kestrane::change_notifiers
namespace kestrane::repositories
{
class IBinsRepository;
class IClipsRepository;
class IDatabaseRepository;
class IProjectsRepository;
} // namespace kestrane::repositories
namespace kestrane::settings
{
class UserSettings;
}
namespace kestrane::player
{
class FullScreenNotifier;
class PlayerSettings;
} // namespace kestrane::player
namespace kestrane::bins
{
class BinPageModel;
}
namespace kestrane::player
{
class FullScreenNotifier;
}
namespace kestrane::settings
{
class UserSettings;
}
namespace kestrane::users
{
class InviteUserModel;
}
namespace kestrane::browser
{
class ClipDetailPageModel;
class ClipsCubit;
class ClipsPageModel;
class DailiesSearchDelegate;
class HomePageModel;
class ZenMode;
} // namespace kestrane::browser
namespace kestrane::player
{
class FullScreenNotifier;
}
namespace kestrane::settings
{
class UserSettings;
}
namespace kestrane::demo
{
class SignUpBadgeModel;
}
namespace kestrane::help
{
class HelpPageModel;
}
namespace kestrane::jobs
{
class JobsCubit;
class JobsPageModel;
} // namespace kestrane::jobs
namespace kestrane::navigation
{
class NavigationDrawerModel;
}
namespace kestrane::onboarding
{
class OnBoardingModel;
}
namespace kestrane::projects
{
class AddProjectPageModel;
class ProjectsCubit;
class ProjectsPageModel;
} // namespace kestrane::projects
namespace kestrane::transfer
{
class TransferFigures;
class TransfersCubit;
class TransfersPageModel;
} // namespace kestrane::transfer
namespace kestrane::vellix
{
class VellixDashboardCubit;
class VellixDashboardPageModel;
class VellixMissingFilesPageModel;
} // namespace kestrane::vellix
namespace kestrane::users
{
class UsersPageModel;
}
namespace kestrane::settings
{
class ApiSettingsModel;
class SettingsCubit;
class SettingsPageModel;
} // namespace kestrane::settings
namespace kestrane::reports
{
class ReportsCubit;
class ReportsPageModel;
} // namespace kestrane::reports
namespace kestrane::statistics
{
class ProjectStatisticsModel;
}

namespace kestrane::app
{

class Screens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root hands the screens to QML through AppRoot")

public:
    // What the composition root lends; each lives longer than the screens.
    struct Services {
        router::Router *router = nullptr;
        authentication::LoginCubit *loginCubit = nullptr;
        change_notifiers::CurrentUser *currentUser = nullptr;
        change_notifiers::CurrentProject *currentProject = nullptr;
        change_notifiers::CurrentCompany *currentCompany = nullptr;
        repositories::IProjectsRepository *projectsRepository = nullptr;
        repositories::IDatabaseRepository *databaseRepository = nullptr;
        // Made at the first call, closed by the composition root.
        std::function<projects::ProjectsCubit &()> projectsCubit;
        // The application's zen mode, made at the first call.
        std::function<browser::ZenMode &()> zenMode;
        // The backup dashboard's state holder, made at the first call.
        std::function<vellix::VellixDashboardCubit &()> vellixDashboardCubit;
        browser::ClipsCubit *clipsCubit = nullptr;
        settings::UserSettings *userSettings = nullptr;
        repositories::IBinsRepository *binsRepository = nullptr;
        repositories::IClipsRepository *clipsRepository = nullptr;
        // The application's full-screen switch, made at the first call.
        std::function<player::FullScreenNotifier &()> fullScreenNotifier;
        // The settings' state holder, made at the first call.
        std::function<settings::SettingsCubit &()> settingsCubit;
        // The jobs screen's state holder, made at the first call.
        std::function<jobs::JobsCubit &()> jobsCubit;
        // The transfers screen's state holder (made at once by the composition root) and the
        // transfer manager's figures, which the jobs screen reads too (none: zero figures,
        // uploads stopped).
        std::function<transfer::TransfersCubit &()> transfersCubit;
        transfer::TransferFigures *transferFigures = nullptr;
        // The daily reports' state holder, made at the first call.
        std::function<reports::ReportsCubit &()> reportsCubit;
    };

    // Screens over no services.
    explicit Screens(QObject *parent = nullptr);
    explicit Screens(Services services, QObject *parent = nullptr);
    ~Screens() override;

    // The services of the models made from now on; the models made before keep theirs.
    void setServices(Services services);

    Q_INVOKABLE virtual kestrane::authentication::login::LoginPageModel *loginPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::authentication::login::ChangePasswordModel *changePassword(
        QObject *owner);
    Q_INVOKABLE virtual kestrane::authentication::MfaSettingsModel *mfaSettings(QObject *owner);
    Q_INVOKABLE virtual kestrane::browser::HomePageModel *homePage(QObject *owner);
    Q_INVOKABLE virtual kestrane::browser::ClipDetailPageModel *clipDetailPage(QObject *owner);
    // The clips page of a scene (an empty text for none) or a day (a date text, also an empty
    // one; anything else for none) with its cameras.
    Q_INVOKABLE virtual kestrane::browser::ClipsPageModel *clipsPage(
        QObject *owner, const QString &scene, const QVariant &date, const QStringList &cameras);
    // The scene search of the home page.
    Q_INVOKABLE virtual kestrane::browser::DailiesSearchDelegate *dailiesSearch(QObject *owner);
    // Takes the top page off the page stack (back), handing the result to whoever pushed it.
    Q_INVOKABLE virtual void popPage(const QVariant &result = QVariant());
    Q_INVOKABLE virtual kestrane::navigation::NavigationDrawerModel *navigationDrawer(
        QObject *owner);
    Q_INVOKABLE virtual kestrane::demo::SignUpBadgeModel *signUpBadge(QObject *owner);
    Q_INVOKABLE virtual kestrane::help::HelpPageModel *helpPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::onboarding::OnBoardingModel *onBoarding(QObject *owner);
    Q_INVOKABLE virtual kestrane::projects::ProjectsPageModel *projectsPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::projects::AddProjectPageModel *addProjectPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::transfer::TransfersPageModel *transfersPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::vellix::VellixDashboardPageModel *vellixDashboardPage(
        QObject *owner);
    Q_INVOKABLE virtual kestrane::jobs::JobsPageModel *jobsPage(QObject *owner);
    // The missing-files page of the project over the state holder that its route made (a
    // vellix::VellixMissingFilesCubit).
    Q_INVOKABLE virtual kestrane::vellix::VellixMissingFilesPageModel *vellixMissingFilesPage(
        QObject *owner, const QString &projectId, QObject *pageHolder);
    // The members of the current project over the members' state holder that the page's route
    // made (a users::UsersCubit; app::usersPageOf).
    Q_INVOKABLE virtual kestrane::users::UsersPageModel *usersPage(
        QObject *owner, QObject *pageHolder);
    // The members' state holder of the users page that the settings page shows in its own
    // panel (no route of its own): made over the current project for owner, closed and deleted
    // with it. Null without the services it needs.
    Q_INVOKABLE virtual QObject *settingsUsersHolder(QObject *owner);
    // The page of a bin over the state holder that its route made (a bins::BinCubit).
    Q_INVOKABLE virtual kestrane::bins::BinPageModel *binPage(QObject *owner, QObject *pageHolder);
    // The invitation into the current project.
    Q_INVOKABLE virtual kestrane::users::InviteUserModel *inviteUser(QObject *owner, bool external);
    // The settings page and its API tokens' editor, over the current project.
    Q_INVOKABLE virtual kestrane::settings::SettingsPageModel *settingsPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::settings::ApiSettingsModel *apiSettings(QObject *owner);
    // The daily reports of the current project.
    Q_INVOKABLE virtual kestrane::reports::ReportsPageModel *reportsPage(QObject *owner);
    // The viewing statistics of the current project.
    Q_INVOKABLE virtual kestrane::statistics::ProjectStatisticsModel *statisticsPage(
        QObject *owner);
    // The application's zen mode (the screens' own while no application lends one).
    // (QML takes it as a plain object: the compiled bindings of 6.4 hand a typed pointer of a
    // forward-declared class to QML as a JS value that a ZenMode property refuses.)
    Q_INVOKABLE QObject *zenMode();
    browser::ZenMode *zenModeService();
    // The settings that every player follows, over the lent user settings.
    player::PlayerSettings *playerSettings() const;

private:
    struct Wiring;
    std::unique_ptr<Wiring> m_wiring;
    browser::ZenMode *m_ownZenMode = nullptr;
};

} // namespace kestrane::app
