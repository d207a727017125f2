#include "features/demo/sign_up_badge.h"

#include "app/testing/session_router.h"
#include "async/testing/task_result.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace
{

TEST(SignUpBadge, SignsOutFirstThenOpensTheRegistrationEvenWhenThePageGoesAway)
{
    auto log = std::make_shared<test_support::EventLog>();
    test_support::Gate gate;
    auto badge = std::make_unique<demo::SignUpBadgeModel>(
        demo::SignUpBadgeModel::Sources { std::make_shared<test_support::RecordingNavigator>(log),
            std::make_shared<test_support::RecordingSignOut>(log, &gate) });
    auto steps = badge->signUpSteps();
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("logout started") }));
    // Signing out leaves the demo page; the badge goes with it.
    badge.reset();
    gate.open();
    test_support::resultOf(steps);
    EXPECT_EQ(log->events,
        (QStringList { QStringLiteral("logout started"), QStringLiteral("logout done"),
            QStringLiteral("go:/signUp") }));
}

// Signing out through the session, as the running application does.
class SessionSignOut : public navigation::ISignOut
{
public:
    explicit SessionSignOut(authentication::LoginCubit &cubit)
        : m_cubit(cubit)
    {
    }
    QCoro::Task<void> logout() override { return m_cubit.logout(); }

private:
    authentication::LoginCubit &m_cubit;
};

// The tap on the demo page ends at the registration with nobody signed in: the sign-out's state
// reaches the router while the location is still "/demo", and must not sign the demo account in
// again.
TEST(SignUpBadge, ThroughTheRouterTheTapEndsAtSignUpWithNobodySignedIn)
{
    test_support::SessionRouter app;
    app.router->go(QStringLiteral("/login")); // the first frame
    app.router->go(QStringLiteral("/demo"));
    app.demoRecordArrives();
    ASSERT_TRUE(app.cubit->state().is<authentication::LoginState::LoggedIn>())
        << app.cubit->state().toString().toStdString();
    ASSERT_EQ(app.location(), QStringLiteral("/demo"));
    ASSERT_EQ(app.page().properties.value(QStringLiteral("signUpBadge")), QVariant(true));

    demo::SignUpBadgeModel badge(demo::SignUpBadgeModel::Sources {
        std::make_shared<navigation::RouterNavigator>(*app.router),
        std::make_shared<SessionSignOut>(*app.cubit) });
    auto tap = badge.signUpSteps();
    test_support::resultOf(tap);

    EXPECT_EQ(app.location(), QStringLiteral("/signUp"));
    EXPECT_TRUE(app.page().component.toString().endsWith(QStringLiteral("/LoginPage.qml")));
    EXPECT_EQ(app.page().properties.value(QStringLiteral("signUp")), QVariant(true));
    EXPECT_TRUE(app.cubit->state().is<authentication::LoginState::LoggedOut>())
        << app.cubit->state().toString().toStdString();
    EXPECT_TRUE(app.currentUser.value().id.isEmpty());
    EXPECT_EQ(app.signIns(), (QStringList { QStringLiteral("signIn ") + app.demo.email }));
    EXPECT_EQ(app.facade.calls.last(), QStringLiteral("signOut"));
}

} // namespace
