/*
 * Checks two translations against fixed samples: server error messages into client codes and
 * texts, and a hand-built three-part token into claims, times and provider names. Both tests call
 * static functions only, so they need no client, network or event loop.
 */
#include "firebase/auth/auth_exception.h"
#include "firebase/auth/auth_types.h"

#include <gtest/gtest.h>

using namespace kestrane::firebase;

TEST(FirebaseAuthException, ServerReasonsBecomeTheClientCodes)
{
    // A row with a null message only requires some non-empty text; a row with a message pins it
    // exactly. The server's text after " : " is expected to replace the table's text, and an
    // unmapped reason becomes "unknown" with the server's message kept whole.
    struct Case {
        const char *server;
        const char *code;
        const char *message; // nullptr: the table's text
    } cases[] = {
        { "INVALID_PASSWORD", "wrong-password", nullptr },
        { "EMAIL_NOT_FOUND", "user-not-found", nullptr },
        { "INVALID_LOGIN_CREDENTIALS", "invalid-credential", nullptr },
        { "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled",
            "too-many-requests", "Access to this account has been temporarily disabled" },
        { "WEAK_PASSWORD : Password should be at least 6 characters", "weak-password",
            "Password should be at least 6 characters" },
        { "EMAIL_EXISTS", "email-already-in-use", nullptr },
        { "TOKEN_EXPIRED", "user-token-expired", nullptr },
        { "CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login", nullptr },
        { "SOMETHING_NEW", "unknown", "SOMETHING_NEW" },
    };
    for (const Case &c : cases) {
        const FirebaseAuthException e
            = FirebaseAuthException::fromServerMessage(QString::fromLatin1(c.server));
        EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.server;
        EXPECT_FALSE(e.message().isEmpty()) << c.server;
        if (c.message)
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.server;
    }
}

TEST(IdTokenResult, ReadsClaimsAndTimesWithoutCheckingTheSignature)
{
    // The lifetime is 1700003700 - 1700000100 = 3600 seconds, and auth_time lies 100 seconds
    // before iat, so mixing up the three times would show.
    const QByteArray payload = QByteArrayLiteral(
        "{\"sub\":\"u1\",\"auth_time\":1700000000,\"iat\":1700000100,\"exp\":1700003700,\"mfa_"
        "used\":true,"
        "\"firebase\":{\"sign_in_provider\":\"custom\",\"sign_in_second_factor\":\"phone\"}}");
    const QString token = QStringLiteral("e30.")
        + QString::fromLatin1(
            payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
    const std::optional<IdTokenResult> r = IdTokenResult::decode(token);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->authTime, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(r->expirationTime.toSecsSinceEpoch(), 1700003700);
    EXPECT_TRUE(r->claims.value(u"mfa_used"_qs).toBool());
    EXPECT_EQ(r->signInProvider, u"custom"_qs);
    EXPECT_EQ(r->signInSecondFactor, u"phone"_qs);
    // The first string fails on its part count. The second has three parts, so its refusal has to
    // come from the payload not being a JSON object.
    EXPECT_FALSE(IdTokenResult::decode(u"not-a-token"_qs).has_value());
    EXPECT_FALSE(IdTokenResult::decode(u"a.bm90IGpzb24.c"_qs).has_value());
}
