// The second-factor settings' state holder over a fake account: what it shows per account state,
// the 10-second refresh on the fake clock, enrolment, code and withdrawal with their failures,
// and the rows the widget draws.

#include "features/authentication/mfa_settings/mfa_settings_cubit.h"
#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/authentication/mfa_settings/testing/fake_mfa_account.h"

#include "async/testing/task_result.h"
#include "async/uncaught_error.h"
#include "features/authentication/scaffold_messenger.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrane::authentication
{
namespace
{

using test_support::CountingSignOut;
using test_support::factor;
using test_support::FakeMfaAccount;
using test_support::lookupAnswer;
using test_support::verifiedUser;

class MfaSettingsCubitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        messenger.setMounted(true);
        account->authTime = signInAgo(10);
        previousHandler = async::setUncaughtErrorHandler(
            [this](std::exception_ptr e) { uncaught.push_back(e); });
    }
    void TearDown() override { async::setUncaughtErrorHandler(previousHandler); }

    QDateTime signInAgo(int seconds) const
    {
        return async::toLocalDateTime(clock.now()).addSecs(-seconds);
    }

    std::unique_ptr<MfaSettingsCubit> make()
    {
        return std::make_unique<MfaSettingsCubit>(
            signOut, account, MfaSettingsCubit::Environment { &messenger, &clock });
    }

    static QString uncaughtText(std::exception_ptr e)
    {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            return QString::fromUtf8(x.what());
        }
    }

    async::FakeClock clock;
    ScaffoldMessenger messenger { &clock };
    std::shared_ptr<FakeMfaAccount> account = std::make_shared<FakeMfaAccount>();
    std::shared_ptr<CountingSignOut> signOut = std::make_shared<CountingSignOut>();
    std::vector<std::exception_ptr> uncaught;
    async::UncaughtErrorHandler previousHandler;
};

TEST_F(MfaSettingsCubitTest, WithoutSignedInUserStaysInitialAndTicksDoNothing)
{
    account->user.reset();
    auto cubit = make();
    EXPECT_TRUE(cubit->state().isInitial());
    EXPECT_EQ(cubit->state().toString(), u"MfaSettingsState.initial()");
    clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(cubit->state().isInitial());
    EXPECT_TRUE(account->calls.isEmpty()) << account->calls.join(u", ").toStdString();
}

TEST_F(MfaSettingsCubitTest, UserWithoutClaimIsLoadedWithoutLookup)
{
    auto cubit = make();
    ASSERT_TRUE(cubit->state().asLoaded());
    EXPECT_EQ(cubit->state(), MfaSettingsState::loaded(verifiedUser(), {}, false));
    EXPECT_FALSE(account->calls.join(u',').contains(u"lookup"_qs));
    EXPECT_FALSE(account->calls.contains(u"token forced"_qs));
    EXPECT_TRUE(account->calls.contains(u"tokenResult"_qs)) << "the sign-in time, not forced";
    EXPECT_EQ(cubit->state().toString(),
        u"MfaSettingsState.loaded(user: User(uid: uid-1, email: ada@example.com, displayName: , "
        u"emailVerified: true), mfaInfo: [], needsReAuthentication: false)");
}

TEST_F(MfaSettingsCubitTest, SignInAgeDecidesReAuthentication)
{
    struct Row {
        int secondsAgo;
        bool expected;
    } rows[] = { { 0, false }, { 179, false }, { 180, false }, { 181, true }, { 3600, true } };
    for (const Row &row : rows) {
        account->authTime = signInAgo(row.secondsAgo);
        auto cubit = make();
        ASSERT_TRUE(cubit->state().asLoaded());
        EXPECT_EQ(cubit->state().asLoaded()->needsReAuthentication, row.expected)
            << row.secondsAgo << " seconds ago";
    }
    account->authTime = QDateTime();
    EXPECT_TRUE(make()->state().asLoaded()->needsReAuthentication) << "no sign-in time";
}

TEST_F(MfaSettingsCubitTest, ClaimLooksUpFactorsWithForcedToken)
{
    account->mfaClaim = true;
    const QList<MfaInfo> factors = { factor(QStringLiteral("f-2"), QStringLiteral("+*******1234")),
        factor(QStringLiteral("f-1"), QStringLiteral("+*******9876")) };
    account->lookup = ApiResponse::ok(lookupAnswer(factors));
    auto cubit = make();
    ASSERT_TRUE(cubit->state().asLoaded());
    EXPECT_EQ(cubit->state().asLoaded()->mfaInfo, factors) << "in the answer's order";
    const int forced = account->calls.indexOf(u"token forced"_qs);
    ASSERT_GE(forced, 0);
    EXPECT_EQ(account->calls.value(forced + 1), u"lookup id-token");
}

TEST_F(MfaSettingsCubitTest, LookupWithoutFactorListGivesEmptyList)
{
    account->mfaClaim = true;
    account->lookup = ApiResponse::ok(QJsonObject { { QStringLiteral("users"),
        QJsonArray { QJsonObject { { QStringLiteral("localId"), QStringLiteral("uid-1") } } } } });
    auto cubit = make();
    ASSERT_TRUE(cubit->state().asLoaded());
    EXPECT_TRUE(cubit->state().asLoaded()->mfaInfo.isEmpty());
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(MfaSettingsCubitTest, FailedLookupKeepsStateAndReachesErrorHandler)
{
    auto cubit = make();
    const MfaSettingsState before = cubit->state();
    account->mfaClaim = true;
    account->lookup = ApiResponse::failure(channels::PlatformException(
        QStringLiteral("400: INVALID_ID_TOKEN"), QStringLiteral("INVALID_ARGUMENT")));
    account->change(verifiedUser(false));
    EXPECT_EQ(cubit->state(), before);
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_TRUE(uncaughtText(uncaught[0])
                    .startsWith(u"Failed to load MFA info: PlatformException(400: "
                                u"INVALID_ID_TOKEN, INVALID_ARGUMENT)"))
        << uncaughtText(uncaught[0]).toStdString();
}

TEST_F(MfaSettingsCubitTest, RefreshEveryTenSecondsOnlyWhileLoaded)
{
    account->user = verifiedUser(false);
    auto cubit = make();
    ASSERT_FALSE(cubit->state().asLoaded()->user.emailVerified);
    account->reloaded = verifiedUser(true); // the user followed the verification link
    clock.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(account->calls.count(u"reload"_qs), 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(account->calls.count(u"reload"_qs), 1);
    EXPECT_TRUE(cubit->state().asLoaded()->user.emailVerified);
    EXPECT_EQ(mfaSettingsRows(cubit->state()).value(2).toMap().value(u"kind"_qs).toString(),
        u"phoneEntry"_qs);

    // Sign-in ages past 180 seconds: the next tick shows the card instead of the phone entry.
    clock.advance(std::chrono::seconds(180));
    EXPECT_TRUE(cubit->state().asLoaded()->needsReAuthentication);

    // The code view: ticks do nothing.
    auto enrolling = cubit->mfaEnroll(QStringLiteral("+15550001234"));
    test_support::resultOf(enrolling);
    ASSERT_TRUE(cubit->state().asChallenge());
    const qsizetype reloads = account->calls.count(u"reload"_qs);
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(account->calls.count(u"reload"_qs), reloads);
}

TEST_F(MfaSettingsCubitTest, UserEventDuringCodeViewKeepsEnrolment)
{
    auto cubit = make();
    auto enrolling = cubit->mfaEnroll(QStringLiteral("+15550001234"));
    test_support::resultOf(enrolling);
    account->change(verifiedUser()); // a renewed ID token
    EXPECT_EQ(cubit->state(),
        MfaSettingsState::mfaChallenge(
            QStringLiteral("session-1"), QStringLiteral("+15550001234")));
}

TEST_F(MfaSettingsCubitTest, EnrolmentStartAndItsAuthenticationErrors)
{
    struct Row {
        QString message;
        QString notice;
    } rows[] = { { QStringLiteral("INVALID_PHONE_NUMBER : Invalid format."),
                     QStringLiteral("INVALID_PHONE_NUMBER : Invalid format.") },
        { QString(), QStringLiteral("Unknown error") } };
    for (const Row &row : rows) {
        account->onStart = [&](const QString &) -> QString {
            throw test_support::authError(QStringLiteral("unknown-error"), row.message);
        };
        auto cubit = make();
        const MfaSettingsState before = cubit->state();
        auto enrolling = cubit->mfaEnroll(QStringLiteral("+1"));
        EXPECT_NO_THROW(test_support::resultOf(enrolling));
        EXPECT_EQ(cubit->state(), before);
        ASSERT_TRUE(messenger.current());
        EXPECT_EQ(messenger.current()->text, row.notice);
        messenger.hideCurrentSnackBar();
    }
    account->onStart = [](const QString &) { return QStringLiteral("s-9"); };
    auto cubit = make();
    auto enrolling = cubit->mfaEnroll(QStringLiteral("+15550001234"));
    test_support::resultOf(enrolling);
    EXPECT_EQ(cubit->state().toString(),
        u"MfaSettingsState.mfaChallenge(sessionInfo: s-9, phoneNumber: +15550001234)");
}

TEST_F(MfaSettingsCubitTest, CodeAcceptedSignsOutRejectedKeepsCodeView)
{
    auto cubit = make();
    auto enrolling = cubit->mfaEnroll(QStringLiteral("+15550001234"));
    test_support::resultOf(enrolling);
    const MfaSettingsState challenge = cubit->state();
    int changes = 0;
    QObject::connect(cubit.get(), &state::CubitBase::stateChanged, [&] { ++changes; });

    account->onFinalize = [](const QString &) {
        throw test_support::authError(
            QStringLiteral("unknown-error"), QStringLiteral("INVALID_CODE"));
    };
    auto rejected = cubit->completeMfaChallenge(
        QStringLiteral("000000"), QStringLiteral("+15550001234"), QStringLiteral("session-1"));
    test_support::resultOf(rejected);
    EXPECT_EQ(cubit->state(), challenge);
    EXPECT_EQ(changes, 0) << "the code view is not rebuilt";
    EXPECT_EQ(signOut->count, 0);
    ASSERT_TRUE(messenger.current());
    EXPECT_EQ(*messenger.current(),
        (ScaffoldMessenger::Notice { QStringLiteral("Code invalid"), std::chrono::seconds(4) }));

    account->onFinalize = [](const QString &) {};
    auto accepted = cubit->completeMfaChallenge(
        QStringLiteral("123456"), QStringLiteral("+15550001234"), QStringLiteral("session-1"));
    test_support::resultOf(accepted);
    EXPECT_EQ(signOut->count, 1);
    EXPECT_TRUE(account->calls.contains(u"finalize 123456 +15550001234 session-1"_qs));
}

TEST_F(MfaSettingsCubitTest, WithdrawalSignsOutOrShowsTheErrorCode)
{
    account->mfaClaim = true;
    const MfaInfo phone = factor(QStringLiteral("f-1"), QStringLiteral("+*******1234"));
    account->lookup = ApiResponse::ok(lookupAnswer({ phone }));
    auto cubit = make();

    account->withdrawAnswer = ApiResponse::failure(channels::PlatformException(
        QStringLiteral("400: MFA_ENROLLMENT_NOT_FOUND"), QStringLiteral("INVALID_ARGUMENT")));
    auto failing = cubit->mfaWithdraw(phone);
    test_support::resultOf(failing);
    EXPECT_EQ(signOut->count, 0);
    ASSERT_TRUE(messenger.current());
    EXPECT_EQ(messenger.current()->text, u"400: MFA_ENROLLMENT_NOT_FOUND");
    EXPECT_TRUE(cubit->state().asLoaded());

    account->withdrawAnswer = ApiResponse::ok(QJsonObject());
    auto withdrawing = cubit->mfaWithdraw(phone);
    test_support::resultOf(withdrawing);
    EXPECT_EQ(signOut->count, 1);
    const int forced = account->calls.lastIndexOf(u"token forced"_qs);
    EXPECT_EQ(account->calls.value(forced + 1), u"withdraw id-token f-1");
}

TEST_F(MfaSettingsCubitTest, NoticesSkippedWhileMessengerIsNotMounted)
{
    messenger.setMounted(false);
    account->onFinalize = [](const QString &) {
        throw test_support::authError(
            QStringLiteral("unknown-error"), QStringLiteral("INVALID_CODE"));
    };
    auto cubit = make();
    auto rejected = cubit->completeMfaChallenge(
        QStringLiteral("1"), QStringLiteral("+1"), QStringLiteral("s"));
    test_support::resultOf(rejected);
    EXPECT_FALSE(messenger.current());
}

TEST_F(MfaSettingsCubitTest, CloseEndsSubscriptionAndTimer)
{
    auto cubit = make();
    cubit->close();
    const QStringList before = account->calls;
    account->change(verifiedUser(false));
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(account->calls, before);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    EXPECT_TRUE(cubit->state().asLoaded()->user.emailVerified);
}

TEST(MfaSettingsRows, RowsPerState)
{
    const MfaInfo phone = factor(QStringLiteral("f-1"), QStringLiteral("+*******1234"));
    struct Row {
        const char *name;
        bool verified;
        QList<MfaInfo> factors;
        bool tooOld;
        std::vector<const char *> kinds;
    } rows[] = {
        { "fresh, verified, none", true, {}, false, { "emailVerified", "gap", "phoneEntry" } },
        { "fresh, unverified", false, {}, false, { "emailNotVerified", "gap" } },
        { "old, verified, none", true, {}, true, { "emailVerified", "gap", "loginTooOld" } },
        { "old, unverified", false, {}, true, { "emailNotVerified", "gap", "loginTooOld" } },
        { "fresh, enrolled", true, { phone }, false,
            { "emailVerified", "enabled", "gap", "factor" } },
        { "old, enrolled", true, { phone, phone }, true,
            { "emailVerified", "enabled", "gap", "factor", "factor" } },
    };
    for (const Row &row : rows) {
        const QVariantList shown = mfaSettingsRows(
            MfaSettingsState::loaded(verifiedUser(row.verified), row.factors, row.tooOld));
        QStringList kinds, expected;
        for (const QVariant &r : shown)
            kinds << r.toMap().value(QStringLiteral("kind")).toString();
        for (const char *kind : row.kinds)
            expected << QString::fromLatin1(kind);
        EXPECT_EQ(kinds, expected) << row.name;
    }
    const QVariantMap factorRow
        = mfaSettingsRows(MfaSettingsState::loaded(verifiedUser(), { phone }, false))
              .value(3)
              .toMap();
    EXPECT_EQ(factorRow.value(u"phoneInfo"_qs).toString(), u"+*******1234"_qs);
    EXPECT_EQ(factorRow.value(u"enrolledAt"_qs).toString(), u"2024-05-01 09:30:00.250Z"_qs);
    EXPECT_TRUE(mfaSettingsRows(MfaSettingsState::initial()).isEmpty());
    EXPECT_TRUE(mfaSettingsRows(MfaSettingsState::mfaChallenge(u"s"_qs, u"+1"_qs)).isEmpty());
}

TEST(MfaSettingsLookup, ReadsFactorsOrRefusesTheAnswer)
{
    const QJsonObject withoutName { { u"mfaEnrollmentId"_qs, u"f-1"_qs },
        { u"phoneInfo"_qs, u"+*******1234"_qs }, { u"enrolledAt"_qs, u"2024-05-01T09:30:00Z"_qs } };
    auto answer = [](QJsonValue factors) {
        QJsonObject user { { u"localId"_qs, u"u"_qs } };
        if (!factors.isUndefined())
            user.insert(u"mfaInfo"_qs, factors);
        return QJsonObject { { u"users"_qs, QJsonArray { user } } };
    };
    const QList<MfaInfo> read = mfaInfoOfLookup(answer(QJsonArray { withoutName }));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].displayName, QString());
    EXPECT_EQ(read[0].mfaEnrollmentId, u"f-1");

    QJsonObject noId = withoutName;
    noId.remove(u"mfaEnrollmentId"_qs);
    const QJsonObject refused[] = { answer(QJsonValue::Undefined), answer(QJsonArray { noId }),
        answer(QJsonArray { 3 }), answer(u"x"_qs), QJsonObject {} };
    for (const QJsonObject &a : refused)
        EXPECT_THROW(mfaInfoOfLookup(a), MfaInfoFormatError)
            << QJsonDocument(a).toJson().toStdString();
}

TEST(MfaSettingsModelTest, WithdrawIgnoredWhileSignInIsTooOld)
{
    async::FakeClock clock;
    ScaffoldMessenger messenger(&clock);
    auto account = std::make_shared<FakeMfaAccount>();
    account->mfaClaim = true;
    account->lookup = ApiResponse::ok(lookupAnswer({ factor(u"f-1"_qs, u"+*1"_qs) }));
    account->authTime = async::toLocalDateTime(clock.now()).addSecs(-600);
    MfaSettingsModel model(
        { std::make_shared<CountingSignOut>(), account, { &messenger, &clock } });
    ASSERT_TRUE(model.needsReAuthentication());
    model.withdraw(u"f-1"_qs);
    EXPECT_FALSE(account->calls.join(u',').contains(u"withdraw"_qs));
}

} // namespace
} // namespace kestrane::authentication
