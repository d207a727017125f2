/*
 * Builds the model behind each QML screen and fills its sources from the services that the
 * composition root lends. Wiring keeps those services and derives the shared ones once: the
 * navigator from the router, the session, sign-out and account helpers from the login cubit. Each
 * page method then copies pointers and small closures into a Sources value and creates a model
 * under the given owner. A service that isn't lent leaves its source null or empty, so the same
 * path works with no services at all. Replacing the services swaps the whole Wiring, while the
 * screens' own zen mode stays outside it and survives the swap.
 */
#include "app/screens.h"

#include "app/clips_page_arguments.h"
#include "app/routes.h"

#include "change_notifiers/current_company.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "channels/plugin_registry.h"
#include "embedding/platform_services.h"
#include "features/authentication/login/change_password_model.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/login_cubit.h"
#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/bins/bin_edit_repository.h"
#include "features/bins/bin_page_model.h"
#include "features/bins/comments_repository.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/clips_page_model.h"
#include "features/browser/dailies_search_delegate.h"
#include "features/browser/home_page_model.h"
#include "features/browser/thumbnail_cache.h"
#include "features/browser/zen_mode.h"
#include "features/colourlab/grade_lut_images.h"
#include "features/colourlab/lut_library.h"
#include "features/demo/sign_up_badge.h"
#include "features/help/help_page_model.h"
#include "features/help/log_tail.h"
#include "features/help/url_launcher.h"
#include "features/jobs/jobs_page_model.h"
#include "features/navigation/navigation_drawer_model.h"
#include "features/navigation/navigator.h"
#include "features/onboarding/onboarding_model.h"
#include "features/onboarding/user_document_writer.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/player_settings.h"
#include "features/projects/add_project_page_model.h"
#include "features/projects/projects_cubit.h"
#include "features/projects/projects_page_model.h"
#include "features/reports/reports_page_model.h"
#include "features/settings/api_settings_model.h"
#include "features/settings/settings_cubit.h"
#include "features/settings/settings_page_model.h"
#include "features/settings/user_settings.h"
#include "features/statistics/project_statistics_model.h"
#include "features/transfer/transfers_page_model.h"
#include "features/users/invite_user_model.h"
#include "features/users/users_cubit.h"
#include "features/users/users_page_model.h"
#include "features/vellix/vellix_dashboard_page_model.h"
#include "features/vellix/vellix_missing_files_page_model.h"
#include "repositories/cloud_function_repository.h"
#include "router/router.h"
#include "utils/date_time.h"

#include <QQmlEngine>

namespace kestrane::app
{
namespace
{

// The signed-in user as the consent page sees it: the record of the current user, the id of the
// identity that the session signed in.
class SessionSignedInUser : public onboarding::ISignedInUser
{
public:
    // Both arguments are kept by reference, so they must outlive this object. Wiring creates it
    // only when the login cubit and the current user are both lent.
    SessionSignedInUser(change_notifiers::CurrentUser &user, authentication::LoginCubit &session)
        : m_user(user)
        , m_session(session)
    {
    }
    // A consent counts as given once its optional holds a value, whatever that value is. With
    // privacy set and terms empty the answer is false.
    bool hasBothConsents() const override
    {
        const users::UserInfo &user = m_user.value();
        return user.privacy.has_value() && user.terms.has_value();
    }
    onboarding::ConsentChoices storedChoices() const override
    {
        const users::UserInfo &user = m_user.value();
        // The fields are filled by position: crash reports, analytics, newsletter. A reordering of
        // ConsentChoices has to be repeated here, as swapped fields of the same type would still
        // compile.
        return { user.crashReports, user.analytics, user.newsletter };
    }
    // The id comes from the session state and not from the user record that the other two methods
    // read. In every state but LoggedIn it is an empty string.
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

// A lent service that is made at its first call: made now, or none when nothing lends it.
template <typename T> T *lentService(const std::function<T &()> &lent)
{
    // Calling an empty std::function throws, hence the test first. The call itself is what creates
    // a service that is made on demand, so opening a page that uses this has that effect. Only the
    // address is kept; ownership stays with the lender.
    return lent ? &lent() : nullptr;
}

// The clips state holder as the browser's screens use it: its state, its filter and its ordering.
struct ClipsControls {
    state::Cubit<browser::ClipsState> *clips = nullptr;
    std::function<void(const browser::Filter &)> filter;
    std::function<void(browser::SortClipsBy)> sort;
};

ClipsControls clipsControls(browser::ClipsCubit *cubit)
{
    ClipsControls controls;
    // Without a cubit the functions stay empty rather than doing nothing, which lets a model test
    // whether filtering and sorting exist.
    if (!cubit)
        return controls;
    // The closures are copied into models and may be called late, so they hold a QPointer: once
    // the cubit is deleted, a filter or sort request is dropped.
    QPointer<browser::ClipsCubit> clips = cubit;
    controls.clips = cubit;
    controls.filter = [clips](const browser::Filter &filter) {
        if (clips)
            clips->filter(filter);
    };
    controls.sort = [clips](browser::SortClipsBy order) {
        if (clips)
            clips->sort(order);
    };
    return controls;
}

// Pushes the clips page of a day or a scene and waits until it is popped.
browser::OpenClipsPage clipsPageOpener(router::Router *router)
{
    // An empty function, not one that does nothing, tells the receiver that there is no page stack
    // to push on.
    if (!router)
        return {};
    QPointer<router::Router> guarded = router;
    // The page is built from the route before the first suspension, because route is a reference
    // that the caller need not keep alive during the wait. If the router has gone by then, the
    // task completes at once without showing a page.
    return [guarded](const browser::ClipsRoute &route) -> QCoro::Task<void> {
        router::Page page = clipsPageOf(route);
        if (guarded)
            co_await pushAndWait(*guarded, std::move(page), QStringLiteral("/clips"));
    };
}

// The players' settings over the user's settings (none: kept in memory only).
player::PlayerSettings::Sources playerSettingsOf(settings::UserSettings *userSettings)
{
    player::PlayerSettings::Sources sources;
    // Empty sources are still valid input for PlayerSettings; the values then live in memory only
    // and nothing is stored.
    if (!userSettings)
        return sources;
    QPointer<settings::UserSettings> settings = userSettings;
    // Falls back to true when the user settings have been deleted, so the timecode stays visible;
    // a write in that state is dropped by the setter below.
    sources.showTimecode = [settings] { return !settings || settings->showTimecode(); };
    sources.setShowTimecode = [settings](bool show) {
        if (settings)
            settings->setShowTimecode(show);
    };
    sources.changes = userSettings;
    return sources;
}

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
    std::unique_ptr<player::PlayerSettings> playerSettings;
    // The grades' LUTs of every clip detail pager, made with the first.
    std::unique_ptr<colourlab::LutLibrary> luts;

    explicit Wiring(Services services)
        : lent(std::move(services))
    {
        // Made even when no user settings are lent, so pages can pass the pointer on without a
        // check. It reads from lent because the services argument has already been moved from.
        playerSettings
            = std::make_unique<player::PlayerSettings>(playerSettingsOf(lent.userSettings));
        // The navigator depends on the router alone. Screens with a router but no login cubit can
        // therefore navigate, yet have no sign-out.
        if (lent.router)
            navigator = std::make_shared<navigation::RouterNavigator>(*lent.router);
        // The account client, the ticket sender and the document writer take nothing from the
        // cubit, but are made only along with it. Its presence marks a running application, so
        // models over no services get null here instead of objects that reach the cloud.
        if (lent.loginCubit) {
            signOut = std::make_shared<navigation::LoginCubitSignOut>(*lent.loginCubit);
            session = std::make_shared<authentication::login::CubitLoginSession>(*lent.loginCubit);
            accounts = std::make_shared<authentication::login::FirebaseAccountClient>();
            supportTickets = help::cloudSupportTicketSender();
            userDocuments = std::make_shared<onboarding::DocumentStoreUserWriter>();
            // Needs both services: the consents come from the user record and the id from the
            // session. With a login cubit alone, userDocuments is set and signedInUser stays null.
            if (lent.currentUser)
                signedInUser
                    = std::make_shared<SessionSignedInUser>(*lent.currentUser, *lent.loginCubit);
        }
    }
};

// Delegates with empty Services, so a Wiring exists even here and the page methods can use
// m_wiring without a null check.
Screens::Screens(QObject *parent)
    : Screens(Services {}, parent)
{
}

Screens::Screens(Services services, QObject *parent)
    : QObject(parent)
    , m_wiring(std::make_unique<Wiring>(std::move(services)))
{
}

// Defined here because Wiring is only declared in the header, and unique_ptr needs the complete
// type to delete it.
Screens::~Screens() = default;

void Screens::setServices(Services services)
{
    // The new Wiring is complete before the old one is released. The LUT library starts out empty
    // again and is made anew by the next clip detail page.
    m_wiring = std::make_unique<Wiring>(std::move(services));
}

authentication::login::LoginPageModel *Screens::loginPage(QObject *owner)
{
    // Filled by position: session, accounts, navigator. The first two are null without a login
    // cubit and the last is null without a router, independently of each other.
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
    // Only the sign-out is wired; the other sources keep the defaults that
    // MfaSettingsModel::Sources gives them.
    sources.signOut = m_wiring->signOut;
    return new authentication::MfaSettingsModel(std::move(sources), owner);
}

bins::BinPageModel *Screens::binPage(QObject *owner, QObject *pageHolder)
{
    bins::BinPageModel::Sources sources;
    // The route's state holder arrives from QML as a plain QObject. The cast gives null for a null
    // holder or for one of another class, so the model must be able to start without a cubit.
    sources.cubit = qobject_cast<bins::BinCubit *>(pageHolder);
    sources.fullScreen = lentService(m_wiring->lent.fullScreenNotifier);
    sources.playerSettings = m_wiring->playerSettings.get();
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject) {
        // The project is read at each call, not copied now, and the change source beside it tells
        // the model when to read again. The closure holds a plain pointer, relying on the rule
        // that lent services outlive the screens.
        sources.project = [current] { return current->project(); };
        sources.projectChanges = current;
    }
    if (change_notifiers::CurrentUser *user = m_wiring->lent.currentUser) {
        sources.user = [user] { return user->value(); };
        sources.userChanges = user;
    }
    sources.navigator = m_wiring->navigator;
    // The router is not used inside this block; its presence stands for a running application. The
    // two repository factories build a new repository at each call, whereas the function
    // repository is fetched right away.
    if (m_wiring->lent.router) {
        sources.commentsRepository = [] { return std::make_unique<bins::CommentsRepository>(); };
        sources.binEditRepository = [] { return std::make_unique<bins::BinEditRepository>(); };
        sources.functions = repositories::getCloudFunctionRepository();
    }
    if (settings::UserSettings *settings = m_wiring->lent.userSettings) {
        // Comments open or closed is stored in the same user setting that the clip detail page
        // uses, so a change on one page carries over to the other.
        sources.commentSettings.commentsOpen = [settings] { return settings->commentsOpen(); };
        sources.commentSettings.setCommentsOpen
            = [settings](bool open) { settings->setCommentsOpen(open); };
    }
    return new bins::BinPageModel(std::move(sources), owner);
}

users::InviteUserModel *Screens::inviteUser(QObject *owner, bool external)
{
    // The id and name are read once, when the model is made, so the invitation stays with the
    // project that was current at that moment. Without a current project they are those of
    // Project::empty().
    projects::Project project = projects::Project::empty();
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject)
        project = current->project();
    auto *model
        = new users::InviteUserModel(project.id, project.name, external, nullptr, nullptr, owner);
    // The navigator isn't a constructor argument of this model, so it is handed over afterwards;
    // it is null without a router.
    model->setNavigator(m_wiring->navigator);
    return model;
}

QObject *Screens::zenMode()
{
    // The composition root owns the lent one (the screens their own): handed to a script
    // without a parent, the script engine would take it for its own and delete it.
    browser::ZenMode *zen = zenModeService();
    // Repeated on each call because the object can change between calls, from the screens' own to
    // a lent one. Marking the same object twice does no harm.
    QQmlEngine::setObjectOwnership(zen, QQmlEngine::CppOwnership);
    return zen;
}

// A lent zen mode comes first. Otherwise one is made at the first call, as a child of the screens,
// and reused. For example, a call without services creates it, a call after setServices lends one
// returns the lent object, and going back to no services returns the first object again.
browser::ZenMode *Screens::zenModeService()
{
    if (browser::ZenMode *lent = lentService(m_wiring->lent.zenMode))
        return lent;
    if (!m_ownZenMode)
        m_ownZenMode = new browser::ZenMode(this);
    return m_ownZenMode;
}

// Not null, since Wiring makes it in its constructor. The caller must not delete it, as the Wiring
// owns it.
player::PlayerSettings *Screens::playerSettings() const
{
    return m_wiring->playerSettings.get();
}

browser::HomePageModel *Screens::homePage(QObject *owner)
{
    browser::HomePageModel::Sources sources;
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject) {
        sources.project = [current] { return current->project(); };
        sources.changes = current;
        // The chosen id and the loaded project are separate sources, each with its own change
        // source, so the model can react to a choice apart from the project's data.
        sources.chosenProjectId = [current] { return current->currentProjectId(); };
        sources.chosenChanges = &current->projectIdChanges();
    }
    if (change_notifiers::CurrentUser *user = m_wiring->lent.currentUser) {
        sources.userUsesSecondFactor = [user] { return user->value().mfaEnabled; };
        sources.userId = [user] { return user->value().id; };
        sources.userChanges = user;
    }
    sources.navigator = m_wiring->navigator;
    sources.projects = lentService(m_wiring->lent.projectsCubit);
    const ClipsControls clips = clipsControls(m_wiring->lent.clipsCubit);
    sources.clips = clips.clips;
    sources.filter = clips.filter;
    sources.sort = clips.sort;
    // Uncircled clips are shown if the settings object is deleted later. If none was lent, the
    // function stays empty and the model's own default applies.
    if (QPointer<settings::UserSettings> settings = m_wiring->lent.userSettings)
        sources.showUncircled = [settings] { return !settings || settings->showUncircled(); };
    // Taken through zenModeService so that the home page, the search and QML share one object.
    sources.zenMode = zenModeService();
    sources.binsRepository = m_wiring->lent.binsRepository;
    sources.launchUrl = &help::launchUrl;
    sources.openClips = clipsPageOpener(m_wiring->lent.router);
    if (m_wiring->lent.fullScreenNotifier) {
        // The notifier is made by this call if it doesn't exist yet. The QPointer lets the reader
        // below answer false, meaning not full screen, once the notifier is deleted.
        QPointer<player::FullScreenNotifier> fullScreen = &m_wiring->lent.fullScreenNotifier();
        sources.fullScreen = [fullScreen] { return fullScreen && fullScreen->enabled(); };
        sources.fullScreenChanges = fullScreen.data();
    }
    return new browser::HomePageModel(std::move(sources), owner);
}

browser::ClipDetailPageModel *Screens::clipDetailPage(QObject *owner)
{
    browser::ClipDetailPageModel::Sources sources;
    const Services &lent = m_wiring->lent;
    if (QPointer<change_notifiers::CurrentProject> current = lent.currentProject) {
        // Unlike the bin page, this closure guards its pointer: after the current project object
        // is deleted it yields Project::empty() instead of reading through the old address.
        sources.project
            = [current] { return current ? current->project() : projects::Project::empty(); };
        sources.projectChanges = current.data();
    }
    if (QPointer<change_notifiers::CurrentUser> user = lent.currentUser)
        sources.user = [user] { return user ? user->value() : users::UserInfo(); };
    sources.clips = lent.clipsRepository;
    sources.database = lent.databaseRepository;
    if (QPointer<settings::UserSettings> settings = lent.userSettings) {
        // Turns a getter and setter pair of UserSettings into one Setting. With zoomedIn and
        // setZoomedIn, a read calls zoomedIn() and writing true calls setZoomedIn(true). Once the
        // settings are deleted, reads give false and writes are dropped. The data() call is needed
        // because QPointer has no member-pointer operator.
        auto setting = [settings](bool (settings::UserSettings::*value)() const,
                           void (settings::UserSettings::*set)(bool)) {
            return browser::ClipDetailPageModel::Setting {
                [settings, value] { return settings && (settings.data()->*value)(); },
                [settings, set](bool on) {
                    if (settings)
                        (settings.data()->*set)(on);
                }
            };
        };
        sources.zoomedIn
            = setting(&settings::UserSettings::zoomedIn, &settings::UserSettings::setZoomedIn);
        sources.metadataOpen = setting(
            &settings::UserSettings::metadataOpen, &settings::UserSettings::setMetadataOpen);
        sources.commentsOpen = setting(
            &settings::UserSettings::commentsOpen, &settings::UserSettings::setCommentsOpen);
    }
    sources.fullScreen = lentService(lent.fullScreenNotifier);
    sources.playerSettings = m_wiring->playerSettings.get();
    sources.gradeStage = colourlab::gradeStageRuns();
    // Created at the first clip detail page and then shared, so later pagers reuse the same
    // library. Its files are fetched through the process-wide thumbnail cache.
    if (!m_wiring->luts)
        m_wiring->luts = std::make_unique<colourlab::LutLibrary>([](QString address) {
            return browser::ThumbnailCache::instance().fetch(std::move(address));
        });
    sources.luts = m_wiring->luts.get();
    // The registry and its wake lock are looked up at each call, not when the page is made, so a
    // plugin registered later is still found. Null comes back when there is no registry or no such
    // plugin, and playback must cope with that.
    sources.keepDisplayAwake = []() -> std::shared_ptr<void> {
        channels::PluginRegistry *registry = channels::PluginRegistry::current();
        auto wakeLock = registry ? registry->lookup<embedding::IDisplayWakeLock>() : nullptr;
        return wakeLock ? wakeLock->keepAwake(QStringLiteral("Playing clips")) : nullptr;
    };
    return new browser::ClipDetailPageModel(std::move(sources), owner);
}

browser::ClipsPageModel *Screens::clipsPage(
    QObject *owner, const QString &scene, const QVariant &date, const QStringList &cameras)
{
    browser::ClipsPageModel::Sources sources;
    const ClipsControls clips = clipsControls(m_wiring->lent.clipsCubit);
    // State, filter and sort come from the same cubit that the home page and the search use, so a
    // filter set on one of them affects the clips seen by the others.
    sources.clips = clips.clips;
    sources.filter = clips.filter;
    sources.sort = clips.sort;
    if (change_notifiers::CurrentProject *current = m_wiring->lent.currentProject) {
        sources.project = [current] { return current->project(); };
        sources.projectChanges = current;
    }
    if (QPointer<settings::UserSettings> settings = m_wiring->lent.userSettings) {
        sources.showUncircled = [settings] { return !settings || settings->showUncircled(); };
        sources.setShowUncircled = [settings](bool value) {
            if (settings)
                settings->setShowUncircled(value);
        };
    }
    sources.repository = m_wiring->lent.clipsRepository;
    // Pushes the detail page and returns the value awaited from it. As with the clips page opener,
    // the page is built from the clips reference and the row before the first suspension. If the
    // router is gone the result is an invalid QVariant, so the caller has to tell that apart from
    // a real result.
    if (QPointer<router::Router> router = m_wiring->lent.router)
        sources.openClipDetail
            = [router](const browser::ClipList &clips, int row) -> QCoro::Task<QVariant> {
            router::Page page = clipDetailPageOf(clips, row);
            if (!router)
                co_return QVariant();
            co_return co_await pushAndWait(*router, std::move(page), Routes::clipDetail);
        };
    if (m_wiring->lent.fullScreenNotifier) {
        // One guarded pointer serves the reader, the change source and the toggle. After the
        // notifier is deleted the reader gives false and the toggle does nothing.
        QPointer<player::FullScreenNotifier> fullScreen = &m_wiring->lent.fullScreenNotifier();
        sources.fullScreen = [fullScreen] { return fullScreen && fullScreen->enabled(); };
        sources.fullScreenChanges = fullScreen.data();
        sources.toggleFullScreen = [fullScreen] {
            if (fullScreen)
                fullScreen->toggle();
        };
    }
    // The raw QML values are turned into typed arguments by clipsPageArguments, so the rules for
    // an empty scene or a date that isn't text belong there.
    return new browser::ClipsPageModel(
        std::move(sources), clipsPageArguments(scene, date, cameras), owner);
}

browser::DailiesSearchDelegate *Screens::dailiesSearch(QObject *owner)
{
    browser::DailiesSearchDelegate::Sources sources;
    const ClipsControls clips = clipsControls(m_wiring->lent.clipsCubit);
    sources.clips = clips.clips;
    // The sort control is left out on purpose of the sources: the search takes only the clips'
    // state and the filter.
    sources.filter = clips.filter;
    if (QPointer<settings::UserSettings> settings = m_wiring->lent.userSettings) {
        sources.showUncircled = [settings] { return !settings || settings->showUncircled(); };
        // History is read from the user settings at each call, so an entry added through the
        // function below is seen by the next read. Deleted settings give an empty list.
        sources.searchHistory
            = [settings] { return settings ? settings->searchHistory() : QStringList(); };
        sources.addSearchHistoryEntry = [settings](const QString &entry) {
            if (settings)
                settings->addSearchHistoryEntry(entry);
        };
    }
    sources.zenMode = zenModeService();
    sources.openClips = clipsPageOpener(m_wiring->lent.router);
    return new browser::DailiesSearchDelegate(std::move(sources), owner);
}

void Screens::popPage(const QVariant &result)
{
    // Without a router there is no page stack, and the result is discarded.
    if (m_wiring->lent.router)
        m_wiring->lent.router->pop(result);
}

navigation::NavigationDrawerModel *Screens::navigationDrawer(QObject *owner)
{
    // Filled by position, and any of the first four can be null depending on what is lent. The
    // version cache is a shared object that the drawer only borrows.
    return new navigation::NavigationDrawerModel(
        { m_wiring->lent.currentUser, m_wiring->lent.currentProject, m_wiring->navigator,
            m_wiring->signOut, &navigation::PackageVersionCache::process() },
        owner);
}

demo::SignUpBadgeModel *Screens::signUpBadge(QObject *owner)
{
    // The two are independent: the navigator needs the router, the sign-out needs the login cubit.
    return new demo::SignUpBadgeModel({ m_wiring->navigator, m_wiring->signOut }, owner);
}

help::HelpPageModel *Screens::helpPage(QObject *owner)
{
    help::HelpPageModel::Sources sources;
    sources.sender = m_wiring->supportTickets;
    sources.navigator = m_wiring->navigator;
    // The function is passed, not its result, so the log path is not determined while the page is
    // being made.
    sources.logFilePath = &help::currentLogFilePath;
    sources.launchUrl = &help::launchUrl;
    return new help::HelpPageModel(std::move(sources), owner);
}

onboarding::OnBoardingModel *Screens::onBoarding(QObject *owner)
{
    // The clock is passed as a function so that the time is taken when the model asks for it, not
    // when the page opens. The signed-in user may be null while the document writer is set, when a
    // login cubit but no current user is lent.
    return new onboarding::OnBoardingModel(
        { m_wiring->signedInUser, m_wiring->userDocuments, m_wiring->navigator,
            &utils::DateTime::nowUtc, m_wiring->lent.currentUser },
        owner);
}

projects::ProjectsPageModel *Screens::projectsPage(QObject *owner)
{
    projects::ProjectsPageModel::Sources sources;
    sources.cubit = lentService(m_wiring->lent.projectsCubit);
    sources.currentUser = m_wiring->lent.currentUser;
    // Choosing a project goes through CurrentProject, the object that the other pages read from,
    // so the choice reaches them too. Without one the function stays empty; after its deletion a
    // choice is ignored.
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
    // Fetched without looking at the lent services, unlike on the bin page, where it depends on
    // the router.
    sources.functions = repositories::getCloudFunctionRepository();
    sources.projects = m_wiring->lent.projectsRepository;
    if (QPointer<change_notifiers::CurrentProject> current = m_wiring->lent.currentProject) {
        sources.currentProject = current.data();
        // This is the id of the loaded project, while the home page's chosenProjectId asks for the
        // chosen id. The two are different calls and should not be interchanged.
        sources.currentProjectId
            = [current] { return current ? current->project().id : QString(); };
        sources.setCurrentProjectId = [current](const QString &id) {
            if (current)
                current->setCurrentProjectId(id);
        };
    }
    // Company and user ids are read at the time of use. An empty string means that the object has
    // since been deleted, while an unset function means that none was lent.
    if (QPointer<change_notifiers::CurrentCompany> company = m_wiring->lent.currentCompany)
        sources.companyId = [company] { return company ? company->value().id : QString(); };
    if (QPointer<change_notifiers::CurrentUser> user = m_wiring->lent.currentUser)
        sources.userId = [user] { return user ? user->value().id : QString(); };
    sources.navigator = m_wiring->navigator;
    sources.launchUrl = &help::launchUrl;
    return new projects::AddProjectPageModel(std::move(sources), owner);
}

transfer::TransfersPageModel *Screens::transfersPage(QObject *owner)
{
    transfer::TransfersPageModel::Sources sources;
    sources.cubit = lentService(m_wiring->lent.transfersCubit);
    sources.currentProject = m_wiring->lent.currentProject;
    // The same figures object feeds the jobs page as its uploads, so both pages report from one
    // source.
    sources.figures = m_wiring->lent.transferFigures;
    sources.navigator = m_wiring->navigator;
    return new transfer::TransfersPageModel(std::move(sources), owner);
}

vellix::VellixDashboardPageModel *Screens::vellixDashboardPage(QObject *owner)
{
    vellix::VellixDashboardPageModel::Sources sources;
    // Opening the page is what creates the dashboard's cubit if it wasn't there; a null cubit
    // means that none is lent.
    sources.cubit = lentService(m_wiring->lent.vellixDashboardCubit);
    sources.navigator = m_wiring->navigator;
    return new vellix::VellixDashboardPageModel(std::move(sources), owner);
}

jobs::JobsPageModel *Screens::jobsPage(QObject *owner)
{
    jobs::JobsPageModel::Sources sources;
    sources.cubit = lentService(m_wiring->lent.jobsCubit);
    // Borrowed and possibly null, unlike the cubit above, which is made on demand.
    sources.uploads = m_wiring->lent.transferFigures;
    sources.navigator = m_wiring->navigator;
    return new jobs::JobsPageModel(std::move(sources), owner);
}

reports::ReportsPageModel *Screens::reportsPage(QObject *owner)
{
    reports::ReportsPageModel::Sources sources;
    sources.cubit = lentService(m_wiring->lent.reportsCubit);
    // Passed as an object rather than as a closure, so the model itself reads the project and
    // follows its changes.
    sources.currentProject = m_wiring->lent.currentProject;
    sources.navigator = m_wiring->navigator;
    return new reports::ReportsPageModel(std::move(sources), owner);
}

statistics::ProjectStatisticsModel *Screens::statisticsPage(QObject *owner)
{
    statistics::ProjectStatisticsModel::Sources sources;
    sources.currentProject = m_wiring->lent.currentProject;
    sources.database = m_wiring->lent.databaseRepository;
    sources.clips = m_wiring->lent.clipsRepository;
    // The repository takes no lent service, so the current project decides whether it is made.
    // Each statistics model gets its own instance.
    if (m_wiring->lent.currentProject)
        sources.statistics = std::make_shared<statistics::StatisticsRepository>();
    sources.navigator = m_wiring->navigator;
    return new statistics::ProjectStatisticsModel(std::move(sources), owner);
}

vellix::VellixMissingFilesPageModel *Screens::vellixMissingFilesPage(
    QObject *owner, const QString &projectId, QObject *pageHolder)
{
    vellix::VellixMissingFilesPageModel::Sources sources;
    // The project is the one given by the caller, which need not be the current project.
    sources.projectId = projectId;
    sources.cubit = qobject_cast<vellix::VellixMissingFilesCubit *>(pageHolder);
    sources.navigator = m_wiring->navigator;
    return new vellix::VellixMissingFilesPageModel(std::move(sources), owner);
}

users::UsersPageModel *Screens::usersPage(QObject *owner, QObject *pageHolder)
{
    users::UsersPageModel::Sources sources;
    // Accepts the holder made by the users route as well as the one from settingsUsersHolder,
    // since both are a UsersCubit. Another class or null gives a null cubit.
    sources.cubit = qobject_cast<users::UsersCubit *>(pageHolder);
    sources.currentUser = m_wiring->lent.currentUser;
    // Over the users panel, which stays with its live list: the new member shows up there.
    if (QPointer<router::Router> router = m_wiring->lent.router)
        sources.openInvitation = [router] {
            // The push is not awaited, so no result of the invitation comes back through this
            // function. The page is created only when the invitation is opened.
            if (router)
                router->push(inviteUserPage(), QStringLiteral("/") + Routes::inviteUser);
        };
    return new users::UsersPageModel(std::move(sources), owner);
}

QObject *Screens::settingsUsersHolder(QObject *owner)
{
    const Services &lent = m_wiring->lent;
    // An owner is required because the cubit is closed and deleted through it. The other three are
    // dereferenced below, so a missing one ends in null instead of a partly wired holder.
    if (!owner || !lent.currentProject || !lent.currentUser || !lent.databaseRepository)
        return nullptr;
    // The project and the user are read once here. To show another project's members, a new holder
    // has to be made.
    auto *cubit = new users::UsersCubit(
        lent.currentProject->project(), lent.currentUser->value(), *lent.databaseRepository);
    QQmlEngine::setObjectOwnership(cubit, QQmlEngine::CppOwnership);
    // Closed while the panel that shows it goes, then deleted with it.
    cubit->setParent(owner);
    // QObject emits destroyed before it deletes its children, so the cubit still exists when it is
    // closed. Naming the cubit as context drops the connection if it is deleted before its owner.
    connect(owner, &QObject::destroyed, cubit, [cubit] { cubit->close(); });
    return cubit;
}

settings::SettingsPageModel *Screens::settingsPage(QObject *owner)
{
    settings::SettingsPageModel::Sources sources;
    const Services &lent = m_wiring->lent;
    sources.cubit = lentService(lent.settingsCubit);
    sources.currentProject = lent.currentProject;
    sources.currentUser = lent.currentUser;
    sources.projects = lent.projectsRepository;
    // The router again only marks a running application; without it the page has no access to the
    // settings documents.
    if (lent.router)
        sources.documents = std::make_shared<settings::SettingsDocuments>();
    sources.userDocuments = m_wiring->userDocuments;
    sources.launchUrl = &help::launchUrl;
    // The closure holds the navigator by shared_ptr, so closing the page still works after
    // setServices has replaced the Wiring. It goes to the home route by name rather than popping a
    // page. Without a navigator the function stays empty.
    if (std::shared_ptr<navigation::INavigator> navigator = m_wiring->navigator)
        sources.close = [navigator] { navigator->goNamed(QStringLiteral("home")); };
    return new settings::SettingsPageModel(std::move(sources), owner);
}

settings::ApiSettingsModel *Screens::apiSettings(QObject *owner)
{
    // Filled by position with two borrowed pointers, either of which may be null.
    return new settings::ApiSettingsModel(
        { m_wiring->lent.currentProject, m_wiring->lent.databaseRepository }, owner);
}

} // namespace kestrane::app
