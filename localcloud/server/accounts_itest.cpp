// The identity service's checks on what comes to it: the texts an account keeps, the form of its
// tokens, the codes it sends, and the size of a support ticket.
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/testing/cloud_session.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// Calls one method of the accounts API, such as "signUp" or "lookup", and returns the answer
// whatever its status, so that each test can judge refusals itself.
LocalStack::Answer identity(const QString &method, const QJsonObject &body)
{
    return LocalStack::get().post(
        u"/identitytoolkit.googleapis.com/v1/accounts:"_qs + method + u"?key=test"_qs, body, false);
}

// The error text of an answer; it is empty when the body has no error, as after a success.
QString reason(const LocalStack::Answer &a)
{
    return a.body[u"error"_qs][u"message"_qs].toString();
}

// Checks for the local stack before each test, so the test bodies can use LocalStack::get()
// directly.
class Accounts : public ::testing::Test
{
protected:
    void SetUp() override { KESTRANE_REQUIRE_LOCAL_STACK(); }
};

} // namespace

// Tries the limits from both sides: 4096 characters of password and 256 of name are accepted
// together, while 4097 and 257 are refused. Each refused row breaks one limit only, so its reason
// shows which check answered.
TEST_F(Accounts, SignUpTakesTextsOfSensibleLengthsOnly)
{
    // The domain part adds 13 characters to the 250, which makes 263.
    const QString longAddress = QString(250, QLatin1Char('a')) + u"@example.test"_qs;
    struct Case {
        const char *what;
        QString email;
        QString password;
        QString displayName;
        QString reason; // empty: accepted
    };
    const Case cases[] = {
        { "an address of 1 MB", QString(1000000, QLatin1Char('a')) + u"@example.test"_qs,
            u"secret-1"_qs, {}, u"INVALID_EMAIL"_qs },
        { "an address of 263 characters", longAddress, u"secret-1"_qs, {}, u"INVALID_EMAIL"_qs },
        { "a password of 4097 characters", LocalStack::uniqueEmail(u"long"_qs),
            QString(4097, QLatin1Char('p')), {},
            u"PASSWORD_DOES_NOT_MEET_REQUIREMENTS : Missing password requirements: [Password may "
            "contain at most 4096 characters]"_qs },
        { "a name of 257 characters", LocalStack::uniqueEmail(u"long"_qs), u"secret-1"_qs,
            QString(257, QLatin1Char('n')),
            u"INVALID_DISPLAY_NAME : The display name may have at most 256 characters."_qs },
        { "a password of 4096 characters", LocalStack::uniqueEmail(u"long"_qs),
            QString(4096, QLatin1Char('p')), QString(256, QLatin1Char('n')), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject body { { u"email"_qs, c.email }, { u"password"_qs, c.password },
            { u"returnSecureToken"_qs, true } };
        // The rows without a name leave the key out altogether instead of sending an empty text.
        if (!c.displayName.isEmpty())
            body.insert(u"displayName"_qs, c.displayName);
        const LocalStack::Answer answer = identity(u"signUp"_qs, body);
        if (c.reason.isEmpty()) {
            // The accepted row also supplies the ID token that the password change below needs.
            EXPECT_EQ(answer.status, 200) << reason(answer).toStdString();
            // The same limits hold when the password is changed.
            const LocalStack::Answer change = identity(u"update"_qs,
                { { u"idToken"_qs, answer.body[u"idToken"_qs] },
                    { u"password"_qs, QString(4097, QLatin1Char('p')) } });
            EXPECT_TRUE(reason(change).startsWith(u"PASSWORD_DOES_NOT_MEET_REQUIREMENTS"_qs));
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(reason(answer), c.reason);
        }
    }
}

// The token is first shown to work as it is, so that a later refusal can only come from what was
// appended.
TEST_F(Accounts, TokensWithAnythingAfterTheirSignatureAreRefused)
{
    const LocalStack::Answer signedUp
        = LocalStack::get().signUp(LocalStack::uniqueEmail(u"junk"_qs), u"secret-1"_qs);
    const QString idToken = signedUp.body[u"idToken"_qs].toString();
    ASSERT_FALSE(idToken.isEmpty());
    EXPECT_EQ(identity(u"lookup"_qs, { { u"idToken"_qs, idToken } }).status, 200);
    // A lenient base64 decoder, such as QByteArray::fromBase64 with its default options, skips
    // characters outside its alphabet. A signature followed by "~" or "!!" would then decode to
    // the same bytes, so the token's text itself has to be checked.
    for (const QString &junk : { u"~"_qs, u"!!"_qs, u"="_qs, u"%2E"_qs, u" x"_qs }) {
        const LocalStack::Answer answer
            = identity(u"lookup"_qs, { { u"idToken"_qs, idToken + junk } });
        EXPECT_EQ(reason(answer), u"INVALID_ID_TOKEN"_qs) << junk.toStdString();
    }
}

// The codes that the identity service "mails" reset passwords and verify addresses: only the
// administrator reads them.
TEST_F(Accounts, TheCodesSentAreForTheAdministratorOnly)
{
    const QString email = LocalStack::uniqueEmail(u"codes"_qs);
    ASSERT_EQ(LocalStack::get().signUp(email, u"secret-1"_qs).status, 200);
    // Without this request there might be no code to list, and the administrator's half of the
    // test would prove nothing.
    ASSERT_EQ(identity(u"sendOobCode"_qs,
                  { { u"requestType"_qs, u"PASSWORD_RESET"_qs }, { u"email"_qs, email } })
                  .status,
        200);
    const QString path = u"/emulator/v1/projects/%1/oobCodes"_qs.arg(LocalStack::get().projectId());
    // The same path is read twice, here with false and below with the default, which is the
    // administrator's access. The refusal must also not carry the list in its body.
    const LocalStack::Answer stranger = LocalStack::get().get(path, false);
    EXPECT_EQ(stranger.status, 403);
    EXPECT_FALSE(stranger.body.contains(u"oobCodes"_qs));
    const LocalStack::Answer owner = LocalStack::get().get(path);
    ASSERT_EQ(owner.status, 200);
    bool listed = false;
    // The list may hold codes of other tests on the same stack, so the test searches for its own
    // address. The comparison uses lower case because the account store keeps addresses that way.
    for (const QJsonValue &code : owner.body[u"oobCodes"_qs].toArray())
        listed = listed || code[u"email"_qs].toString() == email.toLower();
    EXPECT_TRUE(listed);
}

// Sends the largest allowed log, then one character more, then a message one character above its
// limit of 100,000. The last case has short logs, so only the message can be the cause.
TEST_F(Accounts, SupportTicketsCarryAtMostTheLogTailTheProgramSends)
{
    test_support::CloudSession cloud;
    cloud.signUp(u"ticket"_qs);
    // Turns the outcome into a text that can be compared: the exception's code, or "ok" when the
    // call returns. The client spells the server's INVALID_ARGUMENT as "invalid-argument".
    auto send = [&](const QString &message, const QString &logs) -> QString {
        try {
            runToEnd(cloud.functions->httpsCallable(u"create_support_ticket"_qs)
                         .call(QJsonObject { { u"message"_qs, message }, { u"logs"_qs, logs } }));
        } catch (const FunctionsException &e) {
            return e.code();
        }
        return u"ok"_qs;
    };
    const QString tail(8388608, QLatin1Char('l'));
    EXPECT_EQ(send(u"Help"_qs, tail), u"ok"_qs);
    EXPECT_EQ(send(u"Help"_qs, tail + QLatin1Char('l')), u"invalid-argument"_qs);
    EXPECT_EQ(send(QString(100001, QLatin1Char('m')), u"short"_qs), u"invalid-argument"_qs);
}
