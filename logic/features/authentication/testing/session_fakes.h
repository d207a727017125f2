#pragma once
// Fakes of the session's collaborators for tests of LoginCubit: each answers at once, records
// what it was asked and lets the test push identities, user records and companies.

#include "features/authentication/auth_facade.h"
#include "features/authentication/collection_switches.h"
#include "features/authentication/local_auth_facade.h"
#include "firebase/auth/auth_exception.h"
#include "repositories/companies_repository.h"
#include "repositories/database_repository.h"
#include "repositories/messaging_repository.h"
#include "repositories/projects_repository.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <map>
#include <stdexcept>

namespace kestrane::test_support
{

class FakeAuthFacade : public authentication::IAuthFacade
{
public:
    // What the next sign-in does: return the identity, or throw.
    std::function<authentication::AuthUserInfo(const QString &email, const QString &password)>
        onSignIn = [](const QString &email, const QString &) {
            return authentication::AuthUserInfo { QStringLiteral("uid-1"), email };
        };
    std::function<authentication::AuthUserInfo(
        const QString &code, const authentication::MFAInfoWithCredential &)>
        onCompleteMfa;
    bool mfaClaim = false;
    QStringList calls;
    QStringList passwords;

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
        report(authentication::AuthUserInfo {});
        co_return;
    }

    async::StreamController<authentication::AuthUserInfo> identities;
};

inline firebase::FirebaseAuthException authError(const char *code, const char *message = "")
{
    return firebase::FirebaseAuthException(QString::fromUtf8(code), QString::fromUtf8(message));
}

class FakeDatabaseRepository : public repositories::IDatabaseRepository
{
public:
    void push(const QString &uid, const users::UserInfo &user) { records[uid].add(user); }
    struct TokenWrite {
        QString uid, deviceId, token;
        bool operator==(const TokenWrite &) const = default;
    };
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
    QCoro::Task<std::optional<settings::UserSettingsData>> getSettings(QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> setSettings(QString, QString, settings::UserSettingsData) override
    {
        co_return;
    }
    QCoro::Task<void> setSettingsByKey(QString, QString, QString, QVariant) override { co_return; }
    QCoro::Task<firebase::DocumentReference> logClipView(QString, QVariantMap) override
    {
        throw std::logic_error("not used");
    }
    async::Stream<QList<users::UserInfo>> users(const QString &) override { return {}; }
    async::Stream<QList<browser::Comment>> comments(const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<void> createOrEditComment(
        QString, QString, browser::Comment, std::optional<QString>) override
    {
        co_return;
    }
    QCoro::Task<void> deleteComment(QString, QString, QString) override { co_return; }
    async::Stream<QList<settings::ApiToken>> apiTokens(const QString &) override { return {}; }
    QCoro::Task<firebase::DocumentReference> addApiToken(QString, settings::ApiToken) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<void> deleteApiToken(QString, settings::ApiToken) override { co_return; }
    QCoro::Task<void> setUserPermissions(QString, QString, users::Permission, bool) override
    {
        co_return;
    }
    QCoro::Task<void> removeUser(QString, QString) override { co_return; }

    std::map<QString, async::StreamController<users::UserInfo>> records;
};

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

class EmptyProjectsRepository : public repositories::IProjectsRepository
{
public:
    async::Stream<QList<projects::Project>> projectsOfUser(const QString &) override { return {}; }
    async::Stream<projects::Project> project(const QString &, const QString &) override
    {
        return {};
    }
    async::Stream<QList<projects::Project>> projectsOfCompany(const QString &) override
    {
        return {};
    }
    QCoro::Task<void> createProject(const silverstack::SilverstackProjectBase &, QString) override
    {
        co_return;
    }
    QCoro::Task<void> setSilverstackLockUuid(std::optional<QString>, QString) override
    {
        co_return;
    }
    QCoro::Task<void> archive(const projects::Project &) override { co_return; }
    QCoro::Task<void> restore(const projects::Project &) override { co_return; }
    QCoro::Task<void> leave(const projects::Project &) override { co_return; }
    QCoro::Task<void> remove(const projects::Project &) override { co_return; }
};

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

class ScriptedLocalAuthFacade : public authentication::ILocalAuthFacade
{
public:
    std::function<bool()> answer = [] { return true; };
    QCoro::Task<bool> authenticateWithBiometrics(bool) override { co_return answer(); }
};

} // namespace kestrane::test_support
