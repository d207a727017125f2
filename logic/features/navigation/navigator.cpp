/*
 * Turns route names into locations and hands navigation and sign-out to the router and the login
 * state holder. The first lookup flattens the route table into a map from name to full path, which
 * later lookups reuse. A name missing from that map ends in UnknownRouteError, so goNamed() throws
 * before it reaches go().
 */
#include "features/navigation/navigator.h"

#include "app/routes.h"
#include "features/authentication/login_cubit.h"
#include "logging/logger.h"
#include "router/router.h"
#include "utils/loggers.h"

#include <QHash>

namespace kestrane::navigation
{
namespace
{

logging::Logger &navigatorLog()
{
    return utils::logger(utils::kNavigationDrawerLogger);
}

// Walks the tree depth first and joins each path to its parent's. A path with a leading slash
// stands for itself; "help" under "/" gives "/help" without a doubled slash, and
// "createNewProject" under "/projects" gives "/projects/createNewProject".
void collectLocations(
    const std::vector<router::Route> &routes, const QString &parent, QHash<QString, QString> &out)
{
    for (const router::Route &route : routes) {
        QString full;
        if (route.path.startsWith(QLatin1Char('/')))
            full = route.path;
        else if (parent == QLatin1String("/"))
            full = parent + route.path;
        else
            full = parent + QLatin1Char('/') + route.path;
        // Routes with a parameter or without a name are left out of the map, but their children
        // are still visited.
        if (!full.contains(QLatin1Char(':')) && !route.name.isEmpty())
            out.insert(route.name, full);
        collectLocations(route.routes, full, out);
    }
}

const QHash<QString, QString> &locationsByName()
{
    // A local static is built once, by the first caller, even when several threads arrive
    // together.
    static const QHash<QString, QString> locations = [] {
        QHash<QString, QString> out;
        // The builders only run when a page is shown; the services are not needed to read the
        // table's paths and names.
        collectLocations(app::Routes::table(app::RouteServices {}), QString(), out);
        return out;
    }();
    return locations;
}

// LoginCubit gains logout() with the session; until then signing out only leaves a record.
template <typename Cubit> QCoro::Task<void> logoutThrough(Cubit &cubit)
{
    // The condition depends on the template parameter, so the discarded branch is not instantiated
    // and a Cubit without logout() still compiles.
    if constexpr (requires(Cubit & c) { c.logout(); }) {
        co_await cubit.logout();
    } else {
        navigatorLog().warning(QStringLiteral("Signing out is not available in this build"));
        co_return;
    }
}

} // namespace

UnknownRouteError::UnknownRouteError(const QString &name)
    : std::invalid_argument("No route without parameters is named \"" + name.toStdString() + '"')
{
}

QString namedLocation(const QString &routeName)
{
    const auto it = locationsByName().constFind(routeName);
    if (it == locationsByName().constEnd())
        throw UnknownRouteError(routeName);
    return *it;
}

RouterNavigator::RouterNavigator(router::Router &router)
    : m_router(&router)
{
}

void RouterNavigator::go(const QString &location)
{
    if (m_router)
        m_router->go(location);
}

LoginCubitSignOut::LoginCubitSignOut(authentication::LoginCubit &cubit)
    : m_cubit(cubit)
{
}

QCoro::Task<void> LoginCubitSignOut::logout()
{
    return logoutThrough(m_cubit);
}

} // namespace kestrane::navigation
