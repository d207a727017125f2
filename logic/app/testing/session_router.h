#pragma once
// The application's router over a real session state holder whose facade and repositories are
// the fakes of authentication::testing: the route table, the error page, the sign-in redirect and
// a refresh on every session state, wired as the composition root wires them. Every fake answers
// at once; the demo account signs in unless the test tells the facade otherwise.

#include "app/demo_account.h"
#include "app/routes.h"
#include "app/sign_in_redirect.h"
#include "async/clock.h"
#include "channels/method_channel.h"
#include "features/authentication/auth_state_notifier.h"
#include "features/authentication/login_cubit.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/authentication/testing/session_fakes.h"
#include "router/router.h"

#include <QStringList>

#include <memory>

namespace kestrane::test_support
{

struct SessionRouter {
    SessionRouter()
        : currentProject(projects)
    {
        messenger.setMounted(true);
        facade.onSignIn = [this](const QString &email, const QString &) {
            return authentication::AuthUserInfo {
                email == demo.email ? demo.userId : QStringLiteral("uid-1"), email
            };
        };
        QObject::connect(&messenger, &authentication::ScaffoldMessenger::noticeShown,
            [this](const QString &text, int) { notices << text; });
        cubit = std::make_shared<authentication::LoginCubit>(currentUser, currentProject,
            currentCompany, facade, database, companies, messaging, localAuth,
            test_support::testLoginEnvironment(messenger, switches, demo.userId));
        notifier = std::make_unique<authentication::AuthStateNotifier>(*cubit);

        router::Router::Options options;
        options.routes = app::Routes::table(app::RouteServices {});
        options.errorBuilder = &app::Routes::errorPage;
        options.initialLocation = QStringLiteral("/splashScreen");
        options.refreshListenable = notifier.get();
        options.refreshSignal = SIGNAL(changed());
        options.redirect = app::sessionRedirect(*cubit, currentUser);
        router = std::make_unique<router::Router>(std::move(options));
    }

    ~SessionRouter()
    {
        router.reset();
        notifier->dispose();
        cubit->close();
    }

    // The record of the demo account, with both consents, as the document store would send it.
    void demoRecordArrives()
    {
        users::UserInfo user;
        user.id = demo.userId;
        user.email = demo.email;
        user.privacy = users::Consent { QStringLiteral("1"), {} };
        user.terms = users::Consent { QStringLiteral("1"), {} };
        database.push(demo.userId, user);
    }

    // The sign-ins the facade was asked for, in order.
    QStringList signIns() const { return facade.calls.filter(QStringLiteral("signIn ")); }

    QString location() const { return router->location(); }
    // The page on top of the stack.
    const router::Page &page() const { return router->pages().back(); }

    const app::DemoAccount demo = app::demoAccount();
    async::FakeClock clock;
    async::ScopedDefaultClock defaultClock { clock };
    test_support::FakeAuthFacade facade;
    test_support::FakeDatabaseRepository database;
    test_support::FakeCompaniesRepository companies;
    test_support::FakeMessagingRepository messaging;
    test_support::EmptyProjectsRepository projects;
    test_support::FakeCollectionSwitches switches;
    test_support::ScriptedLocalAuthFacade localAuth;
    change_notifiers::CurrentUser currentUser;
    change_notifiers::CurrentProject currentProject;
    change_notifiers::CurrentCompany currentCompany { company::Company {} };
    authentication::ScaffoldMessenger messenger { &clock };
    QStringList notices;
    std::shared_ptr<authentication::LoginCubit> cubit;
    std::unique_ptr<authentication::AuthStateNotifier> notifier;
    std::unique_ptr<router::Router> router;
};

} // namespace kestrane::test_support
