/*
 * Stands in for the account behind the settings cubit. A test fills the public fields, and the
 * overridden methods answer from them at the moment of the call, in coroutines that finish without
 * suspending. Most requests also add a line to one shared list, so a test can check both what was
 * asked and in which order. User changes reach listeners only through change(), not by assigning
 * the user field.
 */
#pragma once
// A signed-in account for tests of the second-factor settings: answers at once from what the test
// sets, records what it was asked, and lets the test push user changes.

#include "features/authentication/mfa/mfa_info.h"
#include "features/authentication/mfa_settings/mfa_account.h"
#include "features/navigation/navigator.h"
#include "firebase/auth/auth_exception.h"

#include <QJsonArray>
#include <QStringList>

#include <functional>

namespace kestrane::test_support
{

// The uid is the same "uid-1" that lookupAnswer() reports, so the user and the lookup describe one
// account.
inline firebase::User verifiedUser(bool emailVerified = true)
{
    firebase::User user;
    user.uid = QStringLiteral("uid-1");
    user.email = QStringLiteral("ada@example.com");
    user.emailVerified = emailVerified;
    return user;
}

// An "accounts:lookup" answer listing the factors.
inline QJsonObject lookupAnswer(const QList<authentication::MfaInfo> &factors)
{
    QJsonArray list;
    for (const authentication::MfaInfo &info : factors)
        list.append(info.toJson());
    // An empty list of factors still gives one user, with an empty "mfaInfo" array.
    return { { QStringLiteral("users"),
        QJsonArray { QJsonObject { { QStringLiteral("localId"), QStringLiteral("uid-1") },
            { QStringLiteral("mfaInfo"), list } } } } };
}

inline authentication::MfaInfo factor(const QString &id, const QString &phone)
{
    authentication::MfaInfo info;
    info.mfaEnrollmentId = id;
    // A fixed time with milliseconds and a "Z", so its text does not depend on the machine's time
    // zone: "2024-05-01 09:30:00.250Z".
    info.enrolledAt
        = QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00.250Z"), Qt::ISODateWithMs);
    info.displayName = QString();
    info.phoneInfo = phone;
    return info;
}

class FakeMfaAccount : public authentication::IMfaAccount
{
public:
    std::optional<firebase::User> user = verifiedUser();
    // What reload() answers; the current user when unset.
    std::optional<firebase::User> reloaded;
    // Independent of the factors in lookup; a test that wants an enrolled account sets both.
    bool mfaClaim = false;
    authentication::ApiResponse lookup = authentication::ApiResponse::ok(lookupAnswer({}));
    QDateTime authTime;
    // May throw to play a failed start; the exception then reaches whoever awaits
    // startMFAEnrollment().
    std::function<QString(const QString &phone)> onStart
        = [](const QString &) { return QStringLiteral("session-1"); };
    std::function<void(const QString &code)> onFinalize = [](const QString &) {};
    authentication::ApiResponse withdrawAnswer = authentication::ApiResponse::ok(QJsonObject());
    QStringList calls;

    // The field is set before the event goes out, so a listener that asks currentUser() already
    // gets the new user.
    void change(std::optional<firebase::User> u)
    {
        user = u;
        changes.add(std::move(u));
    }

    std::optional<firebase::User> currentUser() const override { return user; }
    async::Stream<std::optional<firebase::User>> userChanges() override
    {
        // A new listener first receives the user as it is now, then the later changes.
        return changes.stream().startWith(user);
    }
    // Needs a user, either present or in reloaded, because the result is dereferenced. The new
    // user replaces the old one without an event on userChanges().
    QCoro::Task<firebase::User> reload() override
    {
        calls << QStringLiteral("reload");
        if (reloaded)
            user = reloaded;
        co_return *user;
    }
    QCoro::Task<QString> idToken(bool forceRefresh) override
    {
        calls << (forceRefresh ? QStringLiteral("token forced") : QStringLiteral("token"));
        co_return QStringLiteral("id-token");
    }
    QCoro::Task<firebase::IdTokenResult> idTokenResult(bool forceRefresh) override
    {
        calls << (forceRefresh ? QStringLiteral("tokenResult forced")
                               : QStringLiteral("tokenResult"));
        firebase::IdTokenResult result;
        result.token = QStringLiteral("id-token");
        // The time of the sign-in decides whether it is too old, so tests set authTime relative to
        // their clock.
        result.authTime = authTime;
        co_return result;
    }
    QCoro::Task<void> sendEmailVerification() override
    {
        calls << QStringLiteral("sendEmailVerification");
        co_return;
    }
    QCoro::Task<bool> mfaEnabled() override { co_return mfaClaim; }
    QCoro::Task<QString> startMFAEnrollment(QString phoneNumber) override
    {
        calls << QStringLiteral("start ") + phoneNumber;
        co_return onStart(phoneNumber);
    }
    QCoro::Task<void> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo) override
    {
        // Recorded before onFinalize runs, so a code that is rejected by an exception still
        // appears, as in "finalize 123456 +15550001234 session-1".
        calls << QStringLiteral("finalize ") + code + QLatin1Char(' ') + phoneNumber
                + QLatin1Char(' ') + sessionInfo;
        onFinalize(code);
        co_return;
    }
    QCoro::Task<authentication::ApiResponse> accountLookup(QString idToken) override
    {
        calls << QStringLiteral("lookup ") + idToken;
        co_return lookup;
    }
    QCoro::Task<authentication::ApiResponse> withdrawMFAEnrollment(
        QString idToken, QString mfaEnrollmentId) override
    {
        calls << QStringLiteral("withdraw ") + idToken + QLatin1Char(' ') + mfaEnrollmentId;
        // A refused withdrawal is a failure answer here, not an exception.
        co_return withdrawAnswer;
    }

    async::StreamController<std::optional<firebase::User>> changes;
};

// Counts at the call itself, even if nobody awaits the task, because a QCoro::Task starts running
// at once.
class CountingSignOut : public navigation::ISignOut
{
public:
    int count = 0;
    QCoro::Task<void> logout() override
    {
        ++count;
        co_return;
    }
};

inline firebase::FirebaseAuthException authError(const QString &code, const QString &message)
{
    return firebase::FirebaseAuthException(code, message);
}

} // namespace kestrane::test_support
