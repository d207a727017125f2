// The server-functions client against kestrane-cloud.
#include "firebase/core/testing/local_stack.h"
#include "firebase/core/testing/task_failure.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/functions/testing/cloud_session.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::runToEnd;

namespace
{

FunctionsException failureOf(QCoro::Task<QJsonValue> task)
{
    return test_support::failureOf<FunctionsException>(std::move(task));
}

class FunctionsItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session needs the running stack, so it is an optional filled after this check and
        // not a plain member built with the fixture.
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
    }

    std::optional<test_support::CloudSession> cloud;
};

} // namespace

TEST_F(FunctionsItest, CallableErrorsCarryTheServersCodeAndMessage)
{
    // The same callable serves the signed-out and signed-in calls below; this works because call()
    // asks for the token each time.
    HttpsCallable ticket = cloud->functions->httpsCallable(u"create_support_ticket"_qs);
    const FunctionsException anonymous = failureOf(
        ticket.call(QJsonObject { { u"message"_qs, u"hi"_qs }, { u"logs"_qs, u""_qs } }));
    EXPECT_EQ(anonymous.code(), u"unauthenticated"_qs);
    EXPECT_EQ(anonymous.message(), u"The function must be called while signed in."_qs);

    cloud->signUp(u"fn"_qs);
    // Signed in now, so the call gets past the sign-in check and fails on the number given where a
    // text is expected.
    const FunctionsException badArgument
        = failureOf(ticket.call(QJsonObject { { u"message"_qs, 5 }, { u"logs"_qs, u""_qs } }));
    EXPECT_EQ(badArgument.code(), u"invalid-argument"_qs);
    EXPECT_EQ(badArgument.message(), u"The argument \"message\" must be a text."_qs);

    const QJsonValue id = runToEnd(
        ticket.call(QJsonObject { { u"message"_qs, u"Help"_qs }, { u"logs"_qs, u"log text"_qs } }));
    EXPECT_TRUE(id.isString());
    EXPECT_FALSE(id.toString().isEmpty());

    // Either route in call() leads to this code: the status text "NOT_FOUND" or a bare HTTP 404.
    EXPECT_EQ(failureOf(cloud->functions->httpsCallable(u"no_such_function"_qs).call()).code(),
        u"not-found"_qs);
}

TEST_F(FunctionsItest, CustomTokenOnlyAfterASecondFactorSignIn)
{
    cloud->signUp(u"custom"_qs);
    const QString idToken = runToEnd(cloud->auth->getIdToken());
    // The token is genuine, but comes from a plain sign-up without a second factor. This code has
    // no HTTP status of its own in codeOfHttpStatus(), so it also shows that the error body was
    // read.
    const FunctionsException refused
        = failureOf(cloud->functions->httpsCallable(u"get_custom_token"_qs)
                        .call(QJsonObject { { u"idToken"_qs, idToken } }));
    EXPECT_EQ(refused.code(), u"failed-precondition"_qs);
    // The request still goes out with the signed-in user's token; just the idToken argument is
    // bad, so the code is a verdict on the argument.
    EXPECT_EQ(failureOf(cloud->functions->httpsCallable(u"get_custom_token"_qs)
                            .call(QJsonObject { { u"idToken"_qs, u"forged"_qs } }))
                  .code(),
        u"unauthenticated"_qs);
}
