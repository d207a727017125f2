#include "features/demo/sign_up_badge.h"

#include "async/testing/task_result.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace
{

TEST(SignUpBadge, SignsOutFirstThenOpensTheRegistrationEvenWhenThePageGoesAway)
{
    auto log = std::make_shared<fakes::EventLog>();
    fakes::Gate gate;
    auto badge = std::make_unique<demo::SignUpBadgeModel>(
        demo::SignUpBadgeModel::Sources { std::make_shared<fakes::RecordingNavigator>(log),
            std::make_shared<fakes::RecordingSignOut>(log, &gate) });
    auto steps = badge->signUpSteps();
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("logout started") }));
    // Signing out leaves the demo page; the badge goes with it.
    badge.reset();
    gate.open();
    async::testing::resultOf(steps);
    EXPECT_EQ(log->events,
        (QStringList { QStringLiteral("logout started"), QStringLiteral("logout done"),
            QStringLiteral("go:/signUp") }));
}

} // namespace
