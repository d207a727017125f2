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
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

Q_MOC_INCLUDE("features/authentication/login/change_password_model.h")
Q_MOC_INCLUDE("features/authentication/login/login_page_model.h")
Q_MOC_INCLUDE("features/authentication/mfa_settings/mfa_settings_model.h")
Q_MOC_INCLUDE("features/bins/bin_page_model.h")
Q_MOC_INCLUDE("features/browser/home_page_model.h")
Q_MOC_INCLUDE("features/browser/zen_mode.h")
Q_MOC_INCLUDE("features/demo/sign_up_badge.h")
Q_MOC_INCLUDE("features/help/help_page_model.h")
Q_MOC_INCLUDE("features/navigation/navigation_drawer_model.h")
Q_MOC_INCLUDE("features/onboarding/onboarding_model.h")
Q_MOC_INCLUDE("features/projects/add_project_page_model.h")
Q_MOC_INCLUDE("features/projects/projects_page_model.h")
Q_MOC_INCLUDE("features/users/invite_user_model.h")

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
class IProjectsRepository;
}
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
class HomePageModel;
class ZenMode;
}
namespace kestrane::demo
{
class SignUpBadgeModel;
}
namespace kestrane::help
{
class HelpPageModel;
}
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
        // Made at the first call, closed by the composition root.
        std::function<projects::ProjectsCubit &()> projectsCubit;
        // The application's zen mode, made at the first call.
        std::function<browser::ZenMode &()> zenMode;
        std::function<player::FullScreenNotifier &()> fullScreenNotifier;
        settings::UserSettings *userSettings = nullptr;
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
    Q_INVOKABLE virtual kestrane::navigation::NavigationDrawerModel *navigationDrawer(
        QObject *owner);
    Q_INVOKABLE virtual kestrane::demo::SignUpBadgeModel *signUpBadge(QObject *owner);
    Q_INVOKABLE virtual kestrane::help::HelpPageModel *helpPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::onboarding::OnBoardingModel *onBoarding(QObject *owner);
    Q_INVOKABLE virtual kestrane::projects::ProjectsPageModel *projectsPage(QObject *owner);
    Q_INVOKABLE virtual kestrane::projects::AddProjectPageModel *addProjectPage(QObject *owner);
    // The page of a bin over the state holder that its route made (a bins::BinCubit).
    Q_INVOKABLE virtual kestrane::bins::BinPageModel *binPage(QObject *owner, QObject *pageHolder);
    // The invitation into the current project.
    Q_INVOKABLE virtual kestrane::users::InviteUserModel *inviteUser(QObject *owner, bool external);
    // The application's zen mode (the screens' own while no application lends one).
    Q_INVOKABLE kestrane::browser::ZenMode *zenMode();

private:
    struct Wiring;
    std::unique_ptr<Wiring> m_wiring;
    browser::ZenMode *m_ownZenMode = nullptr;
};

} // namespace kestrane::app
