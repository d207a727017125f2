#pragma once
// The route table of the application and its router.

#include "router/router.h"

#include <QSizeF>

#include <functional>
#include <memory>

namespace kestrane::player
{
class FullScreenNotifier;
}
namespace kestrane::repositories
{
class IBinsRepository;
}

namespace kestrane::app
{

// What the route builders need from the composition root.
struct RouteServices {
    std::function<player::FullScreenNotifier &()> fullScreenNotifier;
    std::function<QString()> currentUserId;
    std::function<repositories::IBinsRepository &()> binsRepository;
};

// Route names and full paths.
struct Routes {
    static const QString splashScreen, home, login, onBoarding, signUp, demo, useApp,
        safariNotSupported, reports, transfers, jobs, help, settings, statistics, vellix,
        missingFiles, projects, createNewProject, bin, binClip, inviteUser;

    // The eight top-level routes in the router's order, with their children.
    static std::vector<router::Route> table(const RouteServices &services);
    // The page for a location that matches no route.
    static router::Page errorPage(const router::RouterState &state);
};

// A page of the QML module: the component at its path inside the module.
router::Page modulePage(
    const QString &modulePath, QVariantMap properties, router::Transition transition);
// The stand-in of a page whose feature has not arrived yet: the placeholder page titled with the
// page's name, its properties shown as text.
router::Page placeholderPage(
    const QString &pageName, const QVariantMap &properties, router::Transition transition);

// The bin-clip redirect: on windows wider than 600 logical pixels the bin plays the clip.
std::optional<QString> binClipRedirect(const router::RouterState &state);

} // namespace kestrane::app
