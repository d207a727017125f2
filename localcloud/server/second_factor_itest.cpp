// The second factor against kestrane-cloud, as the sign-in and the second-factor settings use it:
// app verification through the silent push, enrolment, sign-in with the code, a wrong code,
// the exchange for a custom token and withdrawal.
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/messaging/firebase_messaging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// Thirteen digits after the plus sign. The sign-in step below expects them masked down to the last
// four, 5678, so a change here must be carried over to that expectation.
const QString kPhone = u"+4915112345678"_qs;

// Fixture that plays both sides of the app verification: a messaging client receives the pushes
// and its listener collects the proofs in them, while identity() sends the requests that need such
// a proof. The tests speak to the service through raw requests for the second-factor steps and
// through cloud->auth for ordinary sign-in.
class SecondFactor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        // Built here and not with the other members, because GoogleTest constructs the fixture
        // before SetUp has checked for the local stack.
        cloud.emplace();
        MessagingOptions m;
        m.relayHost = LocalStack::get().value(u"KESTRANE_PUSH_RELAY_HOST"_qs);
        // The token file lies in the fixture's temporary directory, so no test starts with the
        // device token of another.
        m.tokenFile = dir.filePath(u"token.json"_qs);
        m.pollSeconds = 5;
        messaging = std::make_unique<FirebaseMessaging>(*cloud->app, m);
        // A message without the auth entry yields an empty string, which parses to an empty object
        // and is passed over. Only payloads with a receipt are kept, so other pushes cannot
        // satisfy the wait in appProof().
        subscription = messaging->onMessage().listen([this](const RemoteMessage &message) {
            const QJsonObject proof = QJsonDocument::fromJson(
                message.data.value(u"com.google.firebase.auth"_qs).toUtf8())
                                          .object();
            if (proof.contains(u"receipt"_qs))
                proofs.push_back(proof);
        });
    }

    // POST to the identity service the way the second-factor client does.
    static LocalStack::Answer identity(const QString &method, const QJsonObject &body)
    {
        // Methods on the account itself and second-factor methods live under different versions:
        // "accounts:lookup" becomes /v1/accounts:lookup, while "mfaSignIn:start" becomes
        // /v2/accounts/mfaSignIn:start.
        const QString prefix
            = method.startsWith(u"accounts:"_qs) ? u"/v1/"_qs : u"/v2/accounts/"_qs;
        return LocalStack::get().post(
            u"/identitytoolkit.googleapis.com"_qs + prefix + method + u"?key=test"_qs, body, false);
    }
    static QString reason(const LocalStack::Answer &a)
    {
        // An answer without an error object gives an empty string, since looking up a key in an
        // undefined QJsonValue is again undefined. A test that expects a certain reason therefore
        // also fails when the request succeeds.
        return a.body[u"error"_qs][u"message"_qs].toString();
    }

    // The app verification: the silent push with receipt and secret, as "iosReceipt"/"iosSecret".
    QJsonObject appProof()
    {
        const QString appToken = runToEnd(messaging->getAPNSToken()).value_or(QString());
        EXPECT_FALSE(appToken.isEmpty());
        // Counted before the request goes out, so that a push arriving while the request is still
        // running is seen as new, and a proof left from an earlier call is not taken for the
        // answer to this one.
        const std::size_t before = proofs.size();
        const LocalStack::Answer verify = identity(u"accounts:verifyIosClient"_qs,
            { { u"appToken"_qs, appToken }, { u"isSandbox"_qs, false } });
        EXPECT_EQ(verify.status, 200);
        // The timeout is expected as a JSON string; a plain number would make toString() return an
        // empty string and fail here.
        EXPECT_EQ(verify.body[u"suggestedTimeout"_qs].toString(), u"5"_qs);
        // The push comes in through the event loop, so the test has to keep processing events
        // until the listener has added a proof.
        EXPECT_TRUE(test_support::processEventsUntil(
            [&] { return proofs.size() > before; }, std::chrono::seconds(10)));
        const QJsonObject proof = proofs.back();
        return { { u"iosReceipt"_qs, proof[u"receipt"_qs].toString() },
            { u"iosSecret"_qs, proof[u"secret"_qs].toString() } };
    }

    // Creates an account, confirms its address and returns an ID token issued after that. The
    // first token, used to confirm the address, predates the confirmation, hence the forced
    // refresh at the end; enrolment is refused for an unverified address.
    QString signUpVerified(const QString &email)
    {
        runToEnd(cloud->auth->createUserWithEmailAndPassword(email, u"secret-1"_qs));
        LocalStack::get().verifyEmail(runToEnd(cloud->auth->getIdToken()));
        runToEnd(cloud->auth->reload());
        return runToEnd(cloud->auth->getIdToken(true));
    }

    QTemporaryDir dir;
    // Declared before messaging, which is built on this session's app, so that the session is
    // destroyed after it.
    std::optional<test_support::CloudSession> cloud;
    std::unique_ptr<FirebaseMessaging> messaging;
    async::Subscription subscription;
    // Proofs in order of arrival. The list only grows during a test, and appProof() takes the last
    // entry.
    std::vector<QJsonObject> proofs;
};

} // namespace

TEST_F(SecondFactor, EnrolSignInWithTheCodeRefuseAWrongCodeAndWithdraw)
{
    const QString email = LocalStack::uniqueEmail(u"mfa"_qs);
    const QString idToken = signUpVerified(email);

    // Enrolment.
    QJsonObject enrolment { { u"phoneNumber"_qs, kPhone } };
    const QJsonObject proof = appProof();
    // The receipt and the secret go next to the phone number, in the same object.
    for (auto it = proof.begin(); it != proof.end(); ++it)
        enrolment.insert(it.key(), it.value());
    const LocalStack::Answer started = identity(u"mfaEnrollment:start"_qs,
        { { u"idToken"_qs, idToken }, { u"phoneEnrollmentInfo"_qs, enrolment } });
    ASSERT_EQ(started.status, 200) << reason(started).toStdString();
    const QString enrolSession = started.body[u"phoneSessionInfo"_qs][u"sessionInfo"_qs].toString();
    const QString enrolCode = LocalStack::get().verificationCode(enrolSession);
    ASSERT_EQ(enrolCode.size(), 6);
    // The codes sent are for the administrator only: any other local process would pass every
    // second factor with them.
    const LocalStack::Answer withoutOwner = LocalStack::get().get(
        u"/emulator/v1/projects/%1/verificationCodes"_qs.arg(LocalStack::get().projectId()), false);
    EXPECT_EQ(withoutOwner.status, 403);
    EXPECT_FALSE(withoutOwner.body.contains(u"verificationCodes"_qs));
    // A fixed wrong code could by chance be the one sent: if the code is 000000, 111111 is tried
    // instead.
    const QString wrongEnrolCode = enrolCode == u"000000"_qs ? u"111111"_qs : u"000000"_qs;
    auto finalizeEnrolment = [&](const QString &code) {
        return identity(u"mfaEnrollment:finalize"_qs,
            { { u"idToken"_qs, idToken },
                { u"phoneVerificationInfo"_qs,
                    QJsonObject { { u"sessionInfo"_qs, enrolSession }, { u"code"_qs, code },
                        { u"phoneNumber"_qs, kPhone } } } });
    };
    // The wrong code goes first and the right one follows in the same session, which shows that a
    // failed attempt does not use up the session.
    const LocalStack::Answer wrongEnrol = finalizeEnrolment(wrongEnrolCode);
    EXPECT_EQ(wrongEnrol.status, 400);
    EXPECT_EQ(reason(wrongEnrol), u"INVALID_CODE"_qs);
    ASSERT_EQ(finalizeEnrolment(enrolCode).status, 200);
    runToEnd(cloud->auth->signOut());

    // The client's own password sign-in now needs the second factor.
    try {
        // Success here means an exception. ADD_FAILURE is reached only if the sign-in returns
        // normally, and an exception of another type leaves the test body and fails it as well.
        runToEnd(cloud->auth->signInWithEmailAndPassword(email, u"secret-1"_qs));
        ADD_FAILURE() << "signed in without the second factor";
    } catch (const FirebaseAuthException &e) {
        EXPECT_EQ(e.code(), u"multi-factor-auth-required"_qs);
    }

    // Sign-in: the password step tells of the factor.
    const LocalStack::Answer password = identity(u"accounts:signInWithPassword"_qs,
        { { u"email"_qs, email }, { u"password"_qs, u"secret-1"_qs } });
    // The password is right, so the status is 200, but in place of an ID token the answer holds a
    // pending credential that the next two requests must carry.
    ASSERT_EQ(password.status, 200);
    EXPECT_FALSE(password.body.contains(u"idToken"_qs));
    const QString pending = password.body[u"mfaPendingCredential"_qs].toString();
    const QJsonObject factor = password.body[u"mfaInfo"_qs].toArray().at(0).toObject();
    // Nine asterisks stand for the first nine of the thirteen digits, and the last four remain
    // readable.
    EXPECT_EQ(factor[u"phoneInfo"_qs].toString(), u"+*********5678"_qs);
    ASSERT_FALSE(pending.isEmpty());

    // At this point a client knows the number only in its masked form, so that is what it sends
    // back; mfaEnrollmentId tells which factor is meant.
    QJsonObject signInInfo { { u"phoneNumber"_qs, factor[u"phoneInfo"_qs].toString() } };
    // The proof used for enrolment is spent, so the sign-in start needs one of its own.
    const QJsonObject signInProof = appProof();
    for (auto it = signInProof.begin(); it != signInProof.end(); ++it)
        signInInfo.insert(it.key(), it.value());
    const LocalStack::Answer start = identity(u"mfaSignIn:start"_qs,
        { { u"mfaPendingCredential"_qs, pending },
            { u"mfaEnrollmentId"_qs, factor[u"mfaEnrollmentId"_qs].toString() },
            { u"phoneSignInInfo"_qs, signInInfo } });
    ASSERT_EQ(start.status, 200) << reason(start).toStdString();
    const QString session = start.body[u"phoneResponseInfo"_qs][u"sessionInfo"_qs].toString();
    const QString code = LocalStack::get().verificationCode(session);
    auto finalizeSignIn = [&](const QString &c) {
        return identity(u"mfaSignIn:finalize"_qs,
            { { u"mfaPendingCredential"_qs, pending },
                { u"phoneVerificationInfo"_qs,
                    QJsonObject { { u"sessionInfo"_qs, session }, { u"code"_qs, c },
                        { u"phoneNumber"_qs, factor[u"phoneInfo"_qs].toString() } } } });
    };
    const LocalStack::Answer wrong
        = finalizeSignIn(code == u"123456"_qs ? u"654321"_qs : u"123456"_qs);
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(reason(wrong), u"INVALID_CODE"_qs);
    // The error body repeats the HTTP status as a number.
    EXPECT_EQ(wrong.body[u"error"_qs][u"code"_qs].toInt(), 400);
    const LocalStack::Answer finished = finalizeSignIn(code); // the same pending sign-in, again
    ASSERT_EQ(finished.status, 200) << reason(finished).toStdString();

    // The exchange for a custom token and the client's sign-in with it.
    const QJsonValue custom = runToEnd(
        cloud->functions->httpsCallable(u"get_custom_token"_qs)
            .call(QJsonObject { { u"idToken"_qs, finished.body[u"idToken"_qs].toString() } }));
    const User user = runToEnd(cloud->auth->signInWithCustomToken(custom[u"token"_qs].toString()));
    EXPECT_EQ(user.email, email.toLower());
    const IdTokenResult result = runToEnd(cloud->auth->getIdTokenResult());
    // The claim has to survive the exchange: the finished sign-in's ID token goes into the
    // callable function, and the session made from the custom token still carries it. The password
    // sign-in at the end of this test has no such claim.
    EXPECT_TRUE(result.claims[u"mfa_used"_qs].toBool());

    // The enrolled factor as the settings list it, and its withdrawal.
    const QString token = runToEnd(cloud->auth->getIdToken(true));
    const LocalStack::Answer lookup = identity(u"accounts:lookup"_qs, { { u"idToken"_qs, token } });
    const QJsonObject listed
        = lookup.body[u"users"_qs].toArray().at(0)[u"mfaInfo"_qs].toArray().at(0).toObject();
    // The id listed for the account is the one the password step gave out, so either can be used
    // for the withdrawal.
    EXPECT_EQ(listed[u"mfaEnrollmentId"_qs], factor[u"mfaEnrollmentId"_qs]);
    EXPECT_TRUE(listed[u"displayName"_qs].isString());
    // A missing or malformed time parses to an invalid QDateTime.
    EXPECT_TRUE(
        QDateTime::fromString(listed[u"enrolledAt"_qs].toString(), Qt::ISODateWithMs).isValid());
    // Tried while a factor is still enrolled, so the refusal is about the unknown id and not about
    // an account without factors.
    const LocalStack::Answer unknown = identity(u"mfaEnrollment:withdraw"_qs,
        { { u"idToken"_qs, token }, { u"mfaEnrollmentId"_qs, u"nope"_qs } });
    EXPECT_EQ(reason(unknown), u"MFA_ENROLLMENT_NOT_FOUND"_qs);
    EXPECT_EQ(
        identity(u"mfaEnrollment:withdraw"_qs,
            { { u"idToken"_qs, token }, { u"mfaEnrollmentId"_qs, listed[u"mfaEnrollmentId"_qs] } })
            .status,
        200);
    // After the last factor is withdrawn the key itself is gone, not merely its list empty.
    const LocalStack::Answer after = identity(u"accounts:lookup"_qs, { { u"idToken"_qs, token } });
    EXPECT_FALSE(after.body[u"users"_qs].toArray().at(0).toObject().contains(u"mfaInfo"_qs));
    runToEnd(cloud->auth->signOut());
    // The same call that threw while the factor was enrolled must now return a user.
    const User plain = runToEnd(cloud->auth->signInWithEmailAndPassword(email, u"secret-1"_qs));
    EXPECT_EQ(plain.email, email.toLower());
    EXPECT_FALSE(runToEnd(cloud->auth->getIdTokenResult()).claims.contains(u"mfa_used"_qs));
}

// Goes through the reasons for which an enrolment start is refused, one after another: first the
// unverified address, then missing or unusable app proofs and a malformed number, and last a proof
// that was already used.
TEST_F(SecondFactor, StartRequestsNeedAFreshAppProofAndAVerifiedAddress)
{
    cloud->signUp(u"proof"_qs);
    const QString unverified = runToEnd(cloud->auth->getIdToken());
    const QJsonObject proof = appProof();
    QJsonObject info { { u"phoneNumber"_qs, kPhone }, { u"iosReceipt"_qs, proof[u"iosReceipt"_qs] },
        { u"iosSecret"_qs, proof[u"iosSecret"_qs] } };
    // Only the start of the message is compared, so explanatory text may follow the reason.
    EXPECT_TRUE(reason(identity(u"mfaEnrollment:start"_qs,
                           { { u"idToken"_qs, unverified }, { u"phoneEnrollmentInfo"_qs, info } }))
                    .startsWith(u"UNVERIFIED_EMAIL"_qs));

    // From here on the address is verified and the token renewed, so that the refusals below come
    // from the app proof or the number alone.
    LocalStack::get().verifyEmail(unverified);
    const QString idToken = runToEnd(cloud->auth->getIdToken(true));
    // Each case is a whole phoneEnrollmentInfo and the exact message expected for it. No proof
    // field at all counts as missing; a proof that is incomplete, wrong or of another kind counts
    // as invalid. The last case has both receipt and secret but a number in national form with a
    // space, and expects the complaint about the number.
    struct Case {
        QJsonObject info;
        QString reason;
    } cases[] = {
        { { { u"phoneNumber"_qs, kPhone } }, u"MISSING_APP_CREDENTIAL"_qs },
        { { { u"phoneNumber"_qs, kPhone }, { u"iosReceipt"_qs, proof[u"iosReceipt"_qs] },
              { u"iosSecret"_qs, u"guessed"_qs } },
            u"INVALID_APP_CREDENTIAL"_qs },
        // Proofs of verifiers this service cannot check are no proof.
        { { { u"phoneNumber"_qs, kPhone }, { u"recaptchaToken"_qs, u"any text"_qs } },
            u"INVALID_APP_CREDENTIAL"_qs },
        { { { u"phoneNumber"_qs, kPhone }, { u"safetyNetToken"_qs, u"any text"_qs } },
            u"INVALID_APP_CREDENTIAL"_qs },
        { { { u"phoneNumber"_qs, kPhone }, { u"iosSecret"_qs, proof[u"iosSecret"_qs] } },
            u"INVALID_APP_CREDENTIAL"_qs },
        { { { u"phoneNumber"_qs, u"0151 1234"_qs }, { u"iosReceipt"_qs, proof[u"iosReceipt"_qs] },
              { u"iosSecret"_qs, proof[u"iosSecret"_qs] } },
            u"INVALID_PHONE_NUMBER : Invalid format."_qs },
    };
    for (const Case &c : cases)
        EXPECT_EQ(reason(identity(u"mfaEnrollment:start"_qs,
                      { { u"idToken"_qs, idToken }, { u"phoneEnrollmentInfo"_qs, c.info } })),
            c.reason);
    // A proof is good for one start only.
    const QJsonObject fresh = appProof();
    // Sent twice unchanged, so the used proof is the only difference between the start that passes
    // and the one that is refused.
    QJsonObject good { { u"phoneNumber"_qs, kPhone }, { u"iosReceipt"_qs, fresh[u"iosReceipt"_qs] },
        { u"iosSecret"_qs, fresh[u"iosSecret"_qs] } };
    EXPECT_EQ(identity(u"mfaEnrollment:start"_qs,
                  { { u"idToken"_qs, idToken }, { u"phoneEnrollmentInfo"_qs, good } })
                  .status,
        200);
    EXPECT_EQ(reason(identity(u"mfaEnrollment:start"_qs,
                  { { u"idToken"_qs, idToken }, { u"phoneEnrollmentInfo"_qs, good } })),
        u"INVALID_APP_CREDENTIAL"_qs);
    // An app token that belongs to no registered device is refused at once, in the answer to the
    // verification request itself.
    EXPECT_EQ(reason(identity(
                  u"accounts:verifyIosClient"_qs, { { u"appToken"_qs, u"unknown-device"_qs } })),
        u"INVALID_APP_CREDENTIAL"_qs);
}
