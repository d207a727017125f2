/*
 * Turns locations into descriptions of pages, and describes pages that are pushed without a
 * location of their own. A description holds the URL of a QML component, its properties, a
 * transition and, for some pages, a holder that makes the page's cubit later. Ids travel from the
 * path or query through the route's builder into the properties and into the holder's factory. The
 * builders run again when the routes are refreshed, so they only describe and leave the making of
 * cubits to the holders. They keep copies of the services, but what those functions refer to must
 * outlive the router.
 */
#include "app/routes.h"

#include "features/bins/bin_cubit.h"
#include "features/browser/clip.h"
#include "features/browser/clip_list.h"
#include "features/browser/clips_route.h"
#include "features/users/users_cubit.h"
#include "features/vellix/vellix_missing_files_cubit.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace kestrane::app
{

using router::Page;
using router::Route;
using router::RouterState;
using router::Transition;
using router::TransitionKind;

// Most of these names also serve as the path in the table below, so changing such a text changes
// the location as well as the name.
const QString Routes::splashScreen = QStringLiteral("splashScreen");
const QString Routes::home = QStringLiteral("home");
const QString Routes::login = QStringLiteral("login");
const QString Routes::onBoarding = QStringLiteral("onBoarding");
const QString Routes::signUp = QStringLiteral("signUp");
const QString Routes::demo = QStringLiteral("demo");
const QString Routes::useApp = QStringLiteral("useApp");
const QString Routes::safariNotSupported = QStringLiteral("safariNotSupported");
const QString Routes::reports = QStringLiteral("reports");
const QString Routes::transfers = QStringLiteral("transfers");
const QString Routes::jobs = QStringLiteral("jobs");
const QString Routes::help = QStringLiteral("help");
const QString Routes::settings = QStringLiteral("settings");
const QString Routes::statistics = QStringLiteral("statistics");
// The upper case shows in locations too, as in "/VELLIX/p1/missingFiles", because the table uses
// this text as the path.
const QString Routes::vellix = QStringLiteral("VELLIX");
const QString Routes::missingFiles = QStringLiteral("missingFiles");
const QString Routes::projects = QStringLiteral("projects");
const QString Routes::createNewProject = QStringLiteral("createNewProject");
const QString Routes::bin = QStringLiteral("bin");
const QString Routes::binClip = QStringLiteral("binClip");
// The table has no route of this name: it is the key of the page that clipDetailPage() describes.
const QString Routes::clipDetail = QStringLiteral("/clipDetail");
const QString Routes::inviteUser = QStringLiteral("inviteUser");

namespace
{

const Transition kNone { TransitionKind::None, 0 };
const Transition kFade { TransitionKind::Fade, 300 };
const Transition kSlideFromTop { TransitionKind::SlideFromTop, 300 };
const Transition kDefault { TransitionKind::Platform, 300 };
const Transition kDialog { TransitionKind::Dialog, 300 };

// Starts and ends with a slash, so a path inside the module is given without a leading one.
const QString kModuleRoot = QStringLiteral("/qt/qml/Kestrane/");
// The pages of the start: the router's first location and the sign-in that follows it.
const char *const kSplashPagePath = "features/splash_screen/SplashScreen.qml";
// Shared by the "/login" and "/signUp" routes and by firstPages(), so that the page loaded ahead
// stays the page shown.
const char *const kLoginPagePath = "features/authentication/login/LoginPage.qml";

// Fills what the routes here have in common. A redirect isn't among the parameters, so a route
// that needs one has it set afterwards.
Route route(QString path, QString name, std::function<Page(const RouterState &)> builder,
    std::vector<Route> children = {})
{
    Route r;
    r.path = std::move(path);
    r.name = std::move(name);
    r.builder = std::move(builder);
    r.routes = std::move(children);
    return r;
}

// A page that carries the router's page key as its restoration id.
Page restorable(Page page, const RouterState &state)
{
    page.restorationId = state.pageKey;
    return page;
}

// The page of one bin: made once per bin, also when the clip to play changes (the query key
// "playClipId" is no property of the page), with its state holder starting on that clip.
Page binPage(
    const RouteServices &services, const RouterState &state, std::optional<QString> playClipId)
{
    // The keys must match the ":projectId" and ":binId" parts of the route's path in table(); a
    // key that isn't there gives an empty id without an error.
    const QString projectId = state.pathParameters.value(QStringLiteral("projectId"));
    const QString binId = state.pathParameters.value(QStringLiteral("binId"));
    Page page = modulePage(QStringLiteral("features/bins/BinPage.qml"),
        { { QStringLiteral("projectId"), projectId }, { QStringLiteral("binId"), binId } },
        kDefault);
    // Nothing is made at this point: the factory runs on the page's first lookup, when the router
    // state may be gone, so it captures copies. The clip is that of the evaluation whose page was
    // kept; a later change of the query doesn't reach a holder that already exists.
    page.attachment = router::PageHolder<bins::BinCubit>::create(
        [services, binId, playClipId, projectId] {
            // Because the factory runs late, this error comes from the first lookup and not from
            // the navigation. The other two services have no check of their own; calling an empty
            // std::function throws std::bad_function_call.
            if (!services.binsRepository)
                throw std::logic_error("The bin page needs the bins repository");
            return std::make_unique<bins::BinCubit>(binId, services.fullScreenNotifier(),
                playClipId, projectId, services.currentUserId(), services.binsRepository());
        },
        [](bins::BinCubit &cubit) { cubit.close(); });
    return page;
}

// Follows the pattern of binPage(), but the repository is optional: without that service the cubit
// is given a null pointer. With it, each cubit receives a repository that it alone owns.
Page missingFilesPage(const RouteServices &services, const RouterState &state)
{
    const QString projectId = state.pathParameters.value(QStringLiteral("projectId"));
    Page page = modulePage(QStringLiteral("features/vellix/VellixMissingFilesPage.qml"),
        { { QStringLiteral("projectId"), projectId } }, kDefault);
    page.attachment = router::PageHolder<vellix::VellixMissingFilesCubit>::create(
        [services, projectId] {
            return std::make_unique<vellix::VellixMissingFilesCubit>(
                projectId, services.vellixRepository ? services.vellixRepository() : nullptr);
        },
        [](vellix::VellixMissingFilesCubit &cubit) { cubit.close(); });
    return page;
}

} // namespace

// Only the URLs are used, so the empty properties and the transition given here have no effect.
// The splash page comes first, then the login page.
QList<QUrl> Routes::firstPages()
{
    return { modulePage(QString::fromLatin1(kSplashPagePath), {}, kNone).component,
        modulePage(QString::fromLatin1(kLoginPagePath), {}, kNone).component };
}

// Joins the parts to a resource URL: "features/bins/BinPage.qml" becomes
// "qrc:/qt/qml/Kestrane/features/bins/BinPage.qml". Whether the file exists isn't checked. The
// key, restoration id and attachment keep their defaults until a caller sets them.
Page modulePage(const QString &modulePath, QVariantMap properties, Transition transition)
{
    Page page;
    page.transition = transition;
    page.component = QUrl(QStringLiteral("qrc:") + kModuleRoot + modulePath);
    page.properties = std::move(properties);
    return page;
}

// The index counts from the start of the given list and is passed on unchecked. The key is the
// same for whatever clips are shown.
Page clipDetailPage(const QVariantList &clips, int index)
{
    Page page = modulePage(QStringLiteral("features/browser/ClipDetailPage.qml"),
        { { QStringLiteral("clips"), clips }, { QStringLiteral("index"), index },
            { QStringLiteral("isIndependentPage"), true } },
        kFade);
    page.key = Routes::clipDetail;
    return page;
}

QCoro::Task<QVariant> pushAndWait(router::Router &router, Page page, QString name)
{
    // The reference can dangle once the coroutine has been suspended. The QPointer lives in the
    // coroutine's frame and turns null when the router is destroyed, which ends the loop.
    const QPointer<router::Router> self(&router);
    // The number identifies this push among the later pops. The pop must come after push()
    // returns, since the wait for the signal begins only then.
    const int number = router.push(std::move(page), name);
    while (self) {
        const auto popped = co_await qCoro(self.data(), &router::Router::popped);
        // The signal also reports other pages. If this push got number 7 and a dialog above it got
        // 8, the dialog's pop brings 8, and the loop waits again until 7 comes.
        if (std::get<0>(popped) == number)
            co_return std::get<1>(popped);
    }
    // Reached when the router is gone. A caller can't tell this null from a page that was popped
    // with a null result.
    co_return QVariant();
}

// Differs from the "inviteUser" route for the same component: it passes "pushed" where the route
// passes a "backLocation", as here the opening page is still below.
Page inviteUserPage()
{
    return modulePage(QStringLiteral("features/users/InviteUserDialog.qml"),
        { { QStringLiteral("external"), false }, { QStringLiteral("pushed"), true } }, kDialog);
}

Page usersPageOf(const RouteServices &services)
{
    Page page = modulePage(QStringLiteral("features/users/UsersPage.qml"), {}, kDefault);
    // The service itself is the factory, so the cubit is made by the holder and not here. Without
    // the service the page has no attachment.
    if (services.usersCubit)
        page.attachment = router::PageHolder<users::UsersCubit>::create(
            services.usersCubit, [](users::UsersCubit &cubit) { cubit.close(); });
    return page;
}

Page clipsPageOf(const browser::ClipsRoute &route)
{
    // A missing scene becomes an empty text, so the property is there for a day's page too. The
    // date is treated differently below.
    QVariantMap properties { { QStringLiteral("scene"), route.scene.value_or(QString()) },
        { QStringLiteral("cameras"), route.cameras } };
    // A day's page, also of a day whose date text is empty; no date at all is no property.
    if (route.date)
        properties.insert(QStringLiteral("date"), *route.date);
    return modulePage(QStringLiteral("features/browser/ClipsPage.qml"), properties, kDefault);
}

Page clipDetailPageOf(const browser::ClipList &clips, int index)
{
    QVariantList items;
    items.reserve(clips.size());
    // The order is kept, so the index means the same clip in the list of maps as in the clip list.
    for (const browser::ClipBasic &clip : clips)
        items.append(clip.toJson());
    return clipDetailPage(items, index);
}

// No value means that the location stands. The limit itself stays narrow: at 600 the clip keeps
// its own page, while at 601 "/projects/p1/bins/b1/clips/c1" becomes
// "/projects/p1/bins/b1?playClipId=c1". That target is the bin's route, which has no redirect, so
// there is no second step.
std::optional<QString> binClipRedirect(const RouterState &state)
{
    if (state.windowSize.width() <= 600)
        return std::nullopt;
    return QStringLiteral("/projects/") + state.pathParameters.value(QStringLiteral("projectId"))
        + QStringLiteral("/bins/") + state.pathParameters.value(QStringLiteral("binId"))
        + QStringLiteral("?playClipId=") + state.pathParameters.value(QStringLiteral("clipId"));
}

Page Routes::errorPage(const RouterState &state)
{
    Page page = modulePage(QStringLiteral("features/error_pages/ErrorPage.qml"),
        { { QStringLiteral("errorText"), state.error } }, kDefault);
    // With the location in the key, two unmatched locations give two different pages.
    page.key = QStringLiteral("error:") + state.location.toString();
    return page;
}

std::vector<Route> Routes::table(const RouteServices &services)
{
    // A page of the module, by its path inside the module.
    auto page = [](const char *path, Transition t, QVariantMap props = {}) {
        // The returned builder outlives this call, so it captures copies. The path is copied only
        // as a pointer and must therefore point to text that lives as long as the program, such as
        // a literal.
        return [=](const RouterState &) { return modulePage(QString::fromLatin1(path), props, t); };
    };
    auto restorablePage = [](const char *path, Transition t, QVariantMap props = {}) {
        return [=](const RouterState &state) {
            return restorable(modulePage(QString::fromLatin1(path), props, t), state);
        };
    };
    const char *loginPath = kLoginPagePath;
    // Shared by "/" and "/demo", which differ in the "signUpBadge" property.
    const char *homePath = "features/browser/HomePage.qml";

    // One clip of the bin, over the bin's grid: its back returns to the grid.
    Route binClipRoute
        = route(QStringLiteral("clips/:clipId"), binClip, [services](const RouterState &s) {
              const QString clipId = s.pathParameters.value(QStringLiteral("clipId"));
              // This is a second bin page above the bin's own, with a cubit of its own that starts
              // on the clip. The extra property below tells the two apart.
              Page page = binPage(services, s, clipId);
              page.properties.insert(QStringLiteral("clipId"), clipId);
              return page;
          });
    // Must be set before the route is put into the home route's children, because that list takes
    // a copy.
    binClipRoute.redirect = binClipRedirect;

    // Children have paths without a leading slash that continue the parent's, and their pages lie
    // above the parent's page. So "/projects/createNewProject" shows home, projects and the
    // dialog, from bottom to top.
    Route homeRoute = route(QStringLiteral("/"), home, restorablePage(homePath, kFade),
        {
            route(reports, reports, page("features/reports/ReportsPage.qml", kDefault)),
            route(transfers, transfers, page("features/transfer/TransfersPage.qml", kDefault)),
            route(jobs, jobs, page("features/jobs/JobsPage.qml", kDefault)),
            route(help, help, page("features/help/HelpPage.qml", kDefault)),
            route(settings, settings, page("features/settings/SettingsPage.qml", kDefault)),
            route(statistics, statistics,
                page("features/statistics/ProjectStatisticsPage.qml", kDefault)),
            route(vellix, vellix, page("features/vellix/VellixDashboardPage.qml", kDefault),
                { route(QStringLiteral(":projectId/missingFiles"), missingFiles,
                    [services](const RouterState &s) { return missingFilesPage(services, s); }) }),
            route(projects, projects,
                restorablePage("features/projects/ProjectsPage.qml", kSlideFromTop),
                { route(createNewProject, createNewProject,
                    restorablePage("features/projects/AddProjectPage.qml", kDialog)) }),
            // The invitation into the current project, as a full-screen dialog: "external" (true
            // or false) chooses the switches' start, "back" the location it returns to.
            route(inviteUser, inviteUser,
                [](const RouterState &s) {
                    // Only a text that starts with a slash is accepted as the way back:
                    // "/settings" is kept, while "settings" or an empty text gives "/". "external"
                    // must be exactly "true"; "True" or "1" count as false.
                    const QString back = s.location.queryValue(QStringLiteral("back"));
                    return modulePage(QStringLiteral("features/users/InviteUserDialog.qml"),
                        { { QStringLiteral("external"),
                              s.location.queryValue(QStringLiteral("external"))
                                  == QStringLiteral("true") },
                            { QStringLiteral("backLocation"),
                                back.startsWith(QLatin1Char('/')) ? back : QStringLiteral("/") } },
                        kDialog);
                }),
            route(QStringLiteral("projects/:projectId/bins/:binId"), bin,
                [services](const RouterState &s) {
                    // Keeps a missing key apart from an empty one: without "playClipId" the cubit
                    // gets no clip, while "?playClipId=" gives it an empty id.
                    std::optional<QString> play;
                    if (s.location.hasQuery(QStringLiteral("playClipId")))
                        play = s.location.queryValue(QStringLiteral("playClipId"));
                    return binPage(services, s, play);
                },
                { binClipRoute }),
        });

    std::vector<Route> top;
    top.push_back(route(QStringLiteral("/splashScreen"), splashScreen,
        page(kSplashPagePath, kNone)));
    // Moves the whole tree of children instead of copying it, so homeRoute must not be used after
    // this.
    top.push_back(std::move(homeRoute));
    top.push_back(route(QStringLiteral("/login"), login,
        restorablePage(loginPath, kFade, { { QStringLiteral("signUp"), false } })));
    top.push_back(route(QStringLiteral("/hello"), onBoarding,
        page("features/onboarding/OnBoardingPage.qml", kDefault)));
    top.push_back(route(QStringLiteral("/signUp"), signUp,
        page(loginPath, kDefault, { { QStringLiteral("signUp"), true } })));
    top.push_back(route(QStringLiteral("/demo"), demo,
        restorablePage(homePath, kFade, { { QStringLiteral("signUpBadge"), true } })));
    top.push_back(route(
        QStringLiteral("/useApp"), useApp, page("features/error_pages/UseApp.qml", kDefault)));
    top.push_back(route(QStringLiteral("/safariNotSupported"), safariNotSupported,
        page("features/error_pages/SafariNotSupported.qml", kDefault)));
    return top;
}

} // namespace kestrane::app
