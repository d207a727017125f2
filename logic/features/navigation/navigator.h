#pragma once
// Navigation and sign-out as the pages see them: going to a named route of the route table and
// ending the session. The composition root answers through its router and its session state
// holder; tests hand in their own.

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kestrane::router
{
class Router;
}
namespace kestrane::authentication
{
class LoginCubit;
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

// Navigation through a router; does nothing once the router is gone.
class RouterNavigator : public INavigator
{
public:
    explicit RouterNavigator(router::Router &router);
    void go(const QString &location) override;

private:
    QPointer<router::Router> m_router;
};

// Signing out through the session state holder.
class LoginCubitSignOut : public ISignOut
{
public:
    explicit LoginCubitSignOut(authentication::LoginCubit &cubit);
    QCoro::Task<void> logout() override;

private:
    authentication::LoginCubit &m_cubit;
};

} // namespace kestrane::navigation
