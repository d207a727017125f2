#pragma once
// Navigation and sign-out as the pages see them: going to a named route of the route table and
// ending the session. The running application answers through its router and its session state
// holder; tests hand in their own.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

class QObject;

namespace kestrane::router
{
class Router;
}

namespace kestrane::navigation
{

// A route name that the route table does not hold, or one whose path has parameters.
class UnknownRouteError : public std::invalid_argument
{
public:
    explicit UnknownRouteError(const QString &name);
};

// The full location of a route of the route table without path parameters ("help" -> "/help",
// "home" -> "/"). Throws UnknownRouteError for any other name.
QString namedLocation(const QString &routeName);

class INavigator
{
public:
    virtual ~INavigator() = default;
    // Replaces the current location.
    virtual void go(const QString &location) = 0;
    void goNamed(const QString &routeName) { go(namedLocation(routeName)); }
};

class ISignOut
{
public:
    virtual ~ISignOut() = default;
    // Ends the session (LoginCubit.logout); completes when signed out.
    virtual QCoro::Task<void> logout() = 0;
};

// A router's navigation: by default the application's router (app::appRouter()), doing nothing
// while no router exists.
class RouterNavigator : public INavigator
{
public:
    explicit RouterNavigator(router::Router *router = nullptr)
        : m_router(router)
    {
    }
    void go(const QString &location) override;

private:
    router::Router *m_router;
};

// The services of the running application, or null outside of it (tests without a running
// application state).
std::shared_ptr<INavigator> runningNavigator();
std::shared_ptr<ISignOut> runningSignOut();

// A page face takes its services from the running application unless a test hands it an object
// of its own (its property "services"): the interface of that object while it lives, else null.
template <typename Interface> Interface *serviceOf(QObject *object)
{
    return dynamic_cast<Interface *>(object);
}

} // namespace kestrane::navigation
