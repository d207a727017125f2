/*
 * Lets a test script the session's surroundings: function members and plain fields decide the
 * answers, and stream controllers pass on what the test adds. A sign-in on the authentication fake
 * runs its script and then reports the identity on the stream, the same path a test takes by
 * calling report() itself. User records and companies have one controller per id, made by
 * whichever side names the id first. The login environment holds pointers to the messenger and
 * switches given, so both must outlive its use.
 */
#pragma once
// Fakes of the session's collaborators for tests of LoginCubit: each answers at once, records
// what it was asked and lets the test push identities, user records and companies.

#include "channels/method_channel.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/collection_switches.h"
#include "features/authentication/local_auth_facade.h"
#include "features/authentication/login_cubit.h"
#include "features/authentication/scaffold_messenger.h"
#include "firebase/auth/auth_exception.h"
#include "repositories/companies_repository.h"
#include "repositories/messaging_repository.h"
#include "repositories/testing/empty_repositories.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <map>

namespace kestrane::test_support
{

// Sign-ins, second-factor completions, resets and sign-outs leave a line in calls, such as
// "completeMfa 123456". The enrolment methods, token() and mfaEnabled() answer without a trace
// there.
class FakeAuthFacade : public authentication::IAuthFacade
{
public:
    // What the next sign-in does: return the identity, or throw.
    std::function<authentication::AuthUserInfo(const QString &email, const QString &password)>
        onSignIn = [](const QString &email, const QString &) {
            return authentication::AuthUserInfo { QStringLiteral("uid-1"), email };
        };
    // Empty by default: a test that reaches completeMfa() has to set it first, since calling an
    // empty std::function throws std::bad_function_call.
    std::function<authentication::AuthUserInfo(
        const QString &code, const authentication::MFAInfoWithCredential &)>
        onCompleteMfa;
    bool mfaClaim = false;
    QStringList calls;
    // Kept apart from calls, so a test can compare the order of requests without the passwords in
    // it.
    QStringList passwords;

    // Pushes an identity as if it came from elsewhere; nothing is added to calls.
    void report(const authentication::AuthUserInfo &identity) { identities.add(identity); }

    async::Stream<authentication::AuthUserInfo> onAuthStateChanged() override
    {
        return identities.stream();
    }
    QCoro::Task<authentication::AuthUserInfo> signInWithEmailAndPassword(
        QString email, QString password) override
    {
        calls << QStringLiteral("signIn ") + email;
        passwords << password;
        // A script that throws ends the coroutine here: the attempt is already recorded, but no
        // identity reaches the stream and the awaiting caller gets the exception.
        const authentication::AuthUserInfo user = onSignIn(email, password);
        report(user);
        co_return user;
    }
    QCoro::Task<authentication::AuthUserInfo> completeMfa(
        QString code, authentication::MFAInfoWithCredential credential) override
    {
        calls << QStringLiteral("completeMfa ") + code;
        const authentication::AuthUserInfo user = onCompleteMfa(code, credential);
        report(user);
        co_return user;
    }
    QCoro::Task<QString> startMFAEnrollment(QString) override { co_return QString(); }
    QCoro::Task<void> finalizeMFAEnrollment(QString, QString, QString) override { co_return; }
    QCoro::Task<QString> token() override { co_return QStringLiteral("token"); }
    // The user is gone from the authentication client (signed out elsewhere) before the
    // identity stream says so.
    bool noCurrentUser = false;
    QCoro::Task<bool> mfaEnabled() override
    {
        // Checked before mfaClaim, so the claim has no effect while the user is gone.
        if (noCurrentUser)
            throw firebase::FirebaseAuthException(
                QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
        co_return mfaClaim;
    }
    QCoro::Task<void> sendPasswordResetEmail(QString email) override
    {
        calls << QStringLiteral("reset ") + email;
        co_return;
    }
    QCoro::Task<void> signOut() override
    {
        calls << QStringLiteral("signOut");
        // A default-made identity stands for "nobody signed in" on the stream; it is sent before
        // the task ends.
        report(authentication::AuthUserInfo {});
        co_return;
    }

    async::StreamController<authentication::AuthUserInfo> identities;
};

// Shortens a script that fails, for instance onSignIn throwing authError("wrong-password"); the
// message is then empty.
inline firebase::FirebaseAuthException authError(const char *code, const char *message = "")
{
    return firebase::FirebaseAuthException(QString::fromUtf8(code), QString::fromUtf8(message));
}

// Overrides just the user record and the notification token; the rest comes from
// EmptyDatabaseRepository.
class FakeDatabaseRepository : public EmptyDatabaseRepository
{
public:
    // The map's operator[] makes the controller when the uid is new, so push() and userInfo()
    // reach the same one in either order.
    void push(const QString &uid, const users::UserInfo &user) { records[uid].add(user); }
    struct TokenWrite {
        QString uid, deviceId, token;
        bool operator==(const TokenWrite &) const = default;
    };
    // Every write is kept in order, repeated ones too, so a test can see that a token was written
    // twice.
    std::vector<TokenWrite> tokenWrites;
    QStringList followed;

    async::Stream<users::UserInfo> userInfo(const QString &uid) override
    {
        followed << uid;
        return records[uid].stream();
    }
    QCoro::Task<void> setNotificationToken(QString uid, QString deviceId, QString token) override
    {
        tokenWrites.push_back({ uid, deviceId, token });
        co_return;
    }

    std::map<QString, async::StreamController<users::UserInfo>> records;
};

// Companies are matched by id alone: the other fields of the company passed to watchCompany() play
// no part, and the watcher gets what push() adds under that id.
class FakeCompaniesRepository : public repositories::ICompaniesRepository
{
public:
    void push(const company::Company &company) { companies[company.id].add(company); }
    QStringList watched;
    async::Stream<company::Company> watchCompany(const company::Company &company) override
    {
        watched << company.id;
        return companies[company.id].stream();
    }
    std::map<QString, async::StreamController<company::Company>> companies;
};

class FakeMessagingRepository : public repositories::IMessagingRepository
{
public:
    bool granted = true;
    // Set to std::nullopt to play a device that has no push token; later tokens go through
    // refresh.
    std::optional<QString> token = QStringLiteral("push-token");
    int permissionRequests = 0;
    async::StreamController<QString> refresh;

    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        co_return granted;
    }
    QCoro::Task<std::optional<QString>> getToken() override { co_return token; }
    async::Stream<QString> onTokenRefresh() override { return refresh.stream(); }
};

// Holds the last value given to each switch. An empty optional means that the switch was never
// set, which differs from being set to false.
class FakeCollectionSwitches : public authentication::ICollectionSwitches
{
public:
    std::optional<bool> crashReports;
    std::optional<bool> analytics;
    QCoro::Task<void> setCrashlyticsCollectionEnabled(bool enabled) override
    {
        crashReports = enabled;
        co_return;
    }
    QCoro::Task<void> setAnalyticsCollectionEnabled(bool enabled) override
    {
        analytics = enabled;
        co_return;
    }
};

// The login holder's surroundings in tests: the messenger and switches given, no saved
// credentials (there is no vault), the device "device-1", macOS, the demo account's user id, and
// the support address help@example.com.
inline authentication::LoginCubit::Environment testLoginEnvironment(
    authentication::ScaffoldMessenger &messenger, authentication::ICollectionSwitches &switches,
    const QString &demoUserId)
{
    authentication::LoginCubit::Environment env;
    env.messenger = &messenger;
    env.readVault = []() -> QCoro::Task<QMap<QString, QString>> {
        throw channels::PlatformException(QStringLiteral("MissingPluginException"));
        // Never reached, but it makes the lambda a coroutine: the exception is stored in the task
        // and raised when the task is awaited, not by the call itself.
        co_return {};
    };
    env.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
    env.switches = &switches;
    env.platform = app::TargetPlatform::MacOS;
    env.demoUserId = demoUserId;
    env.supportEmail = QStringLiteral("help@example.com");
    return env;
}

class ScriptedLocalAuthFacade : public authentication::ILocalAuthFacade
{
public:
    // Called anew at each request, so a test can change the outcome between two prompts or throw
    // from it.
    std::function<bool()> answer = [] { return true; };
    QCoro::Task<bool> authenticateWithBiometrics(bool) override { co_return answer(); }
};

} // namespace kestrane::test_support
