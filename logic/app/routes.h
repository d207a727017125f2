#pragma once
// The route table of the application and its router.

#include "router/router.h"

#include <QSizeF>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kestrane::browser
{
class ClipBasic;
class ClipList;
struct ClipsRoute;
} // namespace kestrane::browser
namespace kestrane::player
{
class FullScreenNotifier;
}
namespace kestrane::repositories
{
class IBinsRepository;
}

namespace kestrane::users
{
class UsersCubit;
}
namespace kestrane::vellix
{
class IVellixRepository;
}

namespace kestrane::app
{

// What the route builders need from the composition root.
struct RouteServices {
    std::function<player::FullScreenNotifier &()> fullScreenNotifier;
    std::function<QString()> currentUserId;
    std::function<repositories::IBinsRepository &()> binsRepository;
    // A new backup repository for each missing-files page (none: the page's state holder has
    // none and loads nothing).
    std::function<std::unique_ptr<vellix::IVellixRepository>()> vellixRepository;
    // A new members' state holder for each users page (none: the page has none and shows no
    // members).
    std::function<std::unique_ptr<users::UsersCubit>()> usersCubit;
};

// Route names and full paths.
struct Routes {
    static const QString splashScreen, home, login, onBoarding, signUp, demo, useApp,
        safariNotSupported, reports, transfers, jobs, help, settings, statistics, vellix,
        missingFiles, projects, createNewProject, bin, binClip, clipDetail, inviteUser;

    // The eight top-level routes in the router's order, with their children.
    static std::vector<router::Route> table(const RouteServices &services);
    // The components of the pages the program starts with (the first location, the sign-in).
    static QList<QUrl> firstPages();
    // The page for a location that matches no route.
    static router::Page errorPage(const router::RouterState &state);
};

// A page of the QML module: the component at its path inside the module.
router::Page modulePage(
    const QString &modulePath, QVariantMap properties, router::Transition transition);

// The clip detail pushed over the clips page: the list items' field maps and the index of the
// clip shown first, with a fade; it asks to be popped with its popRequested(result) signal.
router::Page clipDetailPage(const QVariantList &clips, int index);

// The invitation into the current project (not external) as a full-screen dialog pushed over the
// page that opens it (the users panel of the settings), which stays below with its state; the
// dialog pops itself when it ends.
router::Page inviteUserPage();

// The users page of the current project, pushed by the settings page, with a members' state
// holder of its own that closes when the page goes.
router::Page usersPageOf(const RouteServices &services);

// The clips page of a day or a scene, pushed over the page that opens it.
router::Page clipsPageOf(const browser::ClipsRoute &route);

// Pushes the page and completes with the result that pops it (a null value when a navigation
// takes it away, or when the router goes).
QCoro::Task<QVariant> pushAndWait(router::Router &router, router::Page page, QString name);

// The clip detail over a list of clips at one of them, pushed with a fade over the clips page.
router::Page clipDetailPageOf(const browser::ClipList &clips, int index);

// The bin-clip redirect: on windows wider than 600 logical pixels the bin plays the clip.
std::optional<QString> binClipRedirect(const router::RouterState &state);

} // namespace kestrane::app
