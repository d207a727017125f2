// The messaging client against kestrane-cloud's push relay.
#include "firebase/core/testing/local_stack.h"
#include "firebase/messaging/firebase_messaging.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// Each test gets a fresh fixture, so a token file left by one test is never seen by another. The
// messaging clients are locals of the test bodies and are therefore destroyed before the app they
// were built on and before the directory that holds their token file.
class MessagingItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        app = std::make_unique<FirebaseApp>(FirebaseOptions {});
    }
    // Every call within one test names the same token file, which is how a second client in that
    // test finds what the first one stored.
    MessagingOptions options() const
    {
        MessagingOptions o;
        o.relayHost = LocalStack::get().value(u"KESTRANE_PUSH_RELAY_HOST"_qs);
        o.tokenFile = dir.filePath(u"token.json"_qs);
        // One poll ends well inside the 15-second waits used below; the default of 25 seconds
        // would outlast them.
        o.pollSeconds = 5;
        return o;
    }
    QTemporaryDir dir;
    std::unique_ptr<FirebaseApp> app;
};

} // namespace

TEST_F(MessagingItest, AMessageSentToTheTokenIsReceived)
{
    FirebaseMessaging messaging(*app, options());
    EXPECT_EQ(runToEnd(messaging.requestPermission()), AuthorizationStatus::Authorized);
    std::vector<RemoteMessage> received;
    // The listener is attached before getToken(), because that call starts receiving and a message
    // could otherwise arrive with nobody listening.
    async::Subscription sub
        = messaging.onMessage().listen([&](const RemoteMessage &m) { received.push_back(m); });

    const std::optional<QString> token = runToEnd(messaging.getToken());
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(messaging.isReceiving());
    // Asking again must return the token already registered, not register a second one.
    EXPECT_EQ(runToEnd(messaging.getAPNSToken()), token);

    const LocalStack::Answer sent = LocalStack::get().post(u"/push/v1/send"_qs,
        { { u"token"_qs, *token },
            { u"data"_qs, QJsonObject { { u"kind"_qs, u"job"_qs }, { u"jobId"_qs, u"42"_qs } } },
            { u"notification"_qs,
                QJsonObject {
                    { u"title"_qs, u"Job finished"_qs }, { u"body"_qs, u"Offload A001"_qs } } } });
    ASSERT_EQ(sent.status, 200);
    // An assertion that ends the test, since the lines below index received[0] and would read past
    // the end of an empty vector.
    ASSERT_TRUE(test_support::processEventsUntil(
        [&] { return received.size() == 1; }, std::chrono::seconds(15)));
    EXPECT_EQ(received[0].data.value(u"jobId"_qs), u"42"_qs);
    ASSERT_TRUE(received[0].notification.has_value());
    EXPECT_EQ(received[0].notification->title, u"Job finished"_qs);
    EXPECT_TRUE(sent.body[u"name"_qs].toString().endsWith(received[0].messageId));

    // Two more in a row arrive once each, in order.
    for (const char *n : { "1", "2" })
        LocalStack::get().post(u"/push/v1/send"_qs,
            { { u"token"_qs, *token },
                { u"data"_qs, QJsonObject { { u"n"_qs, QString::fromLatin1(n) } } } });
    // The count includes the first message, so the two new ones sit at indexes 1 and 2.
    ASSERT_TRUE(test_support::processEventsUntil(
        [&] { return received.size() == 3; }, std::chrono::seconds(15)));
    EXPECT_EQ(received[1].data.value(u"n"_qs), u"1"_qs);
    EXPECT_EQ(received[2].data.value(u"n"_qs), u"2"_qs);

    // Only the relay's administrator sends; data values must be texts.
    EXPECT_EQ(
        LocalStack::get().post(u"/push/v1/send"_qs, { { u"token"_qs, *token } }, false).status,
        403);
    EXPECT_EQ(LocalStack::get()
                  .post(u"/push/v1/send"_qs,
                      { { u"token"_qs, *token }, { u"data"_qs, QJsonObject { { u"n"_qs, 1 } } } })
                  .status,
        400);
    EXPECT_EQ(
        LocalStack::get().post(u"/push/v1/send"_qs, { { u"token"_qs, u"unknown"_qs } }).status,
        404);
}

// Three clients use one token file in turn: the first registers, the second must read the same
// token back, and the third starts from a token that the relay rejects.
TEST_F(MessagingItest, TokenStaysAcrossRestartsAndIsRenewedWhenTheRelayForgotIt)
{
    QString first;
    {
        // The inner scope destroys this client before the next one is built, so the file is the
        // only thing that carries the token over.
        FirebaseMessaging messaging(*app, options());
        first = runToEnd(messaging.getToken()).value_or(QString());
        ASSERT_FALSE(first.isEmpty());
    }
    {
        FirebaseMessaging again(*app, options());
        EXPECT_EQ(runToEnd(again.getToken()).value_or(QString()), first);
    }
    // A token the relay does not know (its data were wiped): a new one, reported as a refresh.
    {
        // WriteOnly truncates, so nothing of the old token remains. Leaving the scope closes the
        // file and flushes it before the next client is built.
        QFile file(options().tokenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"token": "forgotten-token"})");
    }
    FirebaseMessaging renewed(*app, options());
    std::vector<QString> refreshes;
    // Listening starts before getToken(), as the replacement is expected to be reported by the
    // time that call has finished.
    async::Subscription sub
        = renewed.onTokenRefresh().listen([&](const QString &t) { refreshes.push_back(t); });
    const QString fresh = runToEnd(renewed.getToken()).value_or(QString());
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, u"forgotten-token"_qs);
    // Comparing the whole vector demands exactly one refresh, carrying the same token that
    // getToken() returned.
    EXPECT_EQ(refreshes, std::vector<QString> { fresh });
    // Both masked bits must be clear: neither the group nor others may read the token.
    EXPECT_EQ(
        QFile::permissions(options().tokenFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        0);

    // Deleting must both stop the polling and remove the file, or a later client would pick the
    // token up again.
    runToEnd(renewed.deleteToken());
    EXPECT_FALSE(renewed.isReceiving());
    EXPECT_FALSE(QFile::exists(options().tokenFile));
}

TEST_F(MessagingItest, WithoutARelayThereIsNoPermissionAndNoToken)
{
    MessagingOptions o = options();
    // Only the relay is removed; the token file path stays set, so the denial comes from the
    // missing relay alone.
    o.relayHost.clear();
    FirebaseMessaging messaging(*app, o);
    EXPECT_EQ(runToEnd(messaging.requestPermission()), AuthorizationStatus::Denied);
    EXPECT_FALSE(runToEnd(messaging.getToken()).has_value());
}
