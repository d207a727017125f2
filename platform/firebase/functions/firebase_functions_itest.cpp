// The server-functions client against kestrane-cloud.
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/firebase_functions.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::async::testing::runToEnd;
using kestrane::testutil::LocalStack;

namespace
{

FunctionsException failureOf(QCoro::Task<QJsonValue> task)
{
    try {
        runToEnd(std::move(task));
    } catch (const FunctionsException &e) {
        return e;
    }
    ADD_FAILURE() << "no FunctionsException";
    return FunctionsException(QString(), QString());
}

class FunctionsItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        LocalStack::get().applyToEnvironment();
        FirebaseOptions options = FirebaseOptions::currentPlatform();
        options.projectId = LocalStack::get().projectId();
        app = std::make_unique<FirebaseApp>(options);
        AuthOptions a = AuthOptions::forApp(*app);
        a.sessionStore = std::make_shared<MemorySessionStore>();
        auth = std::make_unique<FirebaseAuth>(*app, a);
        runToEnd(auth->initialize());
        FunctionsOptions f = FunctionsOptions::forApp(*app, u"europe-west1"_qs);
        f.tokenProvider = auth->tokenProvider();
        functions = std::make_unique<FirebaseFunctions>(*app, f);
    }

    std::unique_ptr<FirebaseApp> app;
    std::unique_ptr<FirebaseAuth> auth;
    std::unique_ptr<FirebaseFunctions> functions;
};

} // namespace

TEST_F(FunctionsItest, CallableErrorsCarryTheServersCodeAndMessage)
{
    HttpsCallable ticket = functions->httpsCallable(u"create_support_ticket"_qs);
    const FunctionsException anonymous = failureOf(
        ticket.call(QJsonObject { { u"message"_qs, u"hi"_qs }, { u"logs"_qs, u""_qs } }));
    EXPECT_EQ(anonymous.code(), u"unauthenticated"_qs);
    EXPECT_EQ(anonymous.message(), u"The function must be called while signed in."_qs);

    runToEnd(
        auth->createUserWithEmailAndPassword(LocalStack::uniqueEmail(u"fn"_qs), u"secret-1"_qs));
    const FunctionsException badArgument
        = failureOf(ticket.call(QJsonObject { { u"message"_qs, 5 }, { u"logs"_qs, u""_qs } }));
    EXPECT_EQ(badArgument.code(), u"invalid-argument"_qs);
    EXPECT_EQ(badArgument.message(), u"The argument \"message\" must be a text."_qs);

    const QJsonValue id = runToEnd(
        ticket.call(QJsonObject { { u"message"_qs, u"Help"_qs }, { u"logs"_qs, u"log text"_qs } }));
    EXPECT_TRUE(id.isString());
    EXPECT_FALSE(id.toString().isEmpty());

    EXPECT_EQ(
        failureOf(functions->httpsCallable(u"no_such_function"_qs).call()).code(), u"not-found"_qs);
}

TEST_F(FunctionsItest, CustomTokenOnlyAfterASecondFactorSignIn)
{
    runToEnd(auth->createUserWithEmailAndPassword(
        LocalStack::uniqueEmail(u"custom"_qs), u"secret-1"_qs));
    const QString idToken = runToEnd(auth->getIdToken());
    const FunctionsException refused
        = failureOf(functions->httpsCallable(u"get_custom_token"_qs)
                        .call(QJsonObject { { u"idToken"_qs, idToken } }));
    EXPECT_EQ(refused.code(), u"failed-precondition"_qs);
    EXPECT_EQ(failureOf(functions->httpsCallable(u"get_custom_token"_qs)
                            .call(QJsonObject { { u"idToken"_qs, u"forged"_qs } }))
                  .code(),
        u"unauthenticated"_qs);
}
