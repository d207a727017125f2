#pragma once
// What the sign-in screens ask of the application: the session (LoginCubit) and the account
// operations of the authentication client with the user's record. The composition root answers
// through its session state holder, its authentication client and its document store; tests hand
// in their own.

#include "async/stream.h"
#include "features/authentication/credentials.h"
#include "features/authentication/login_state.h"
#include "features/authentication/mfa/mfa_info_with_credential.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace kestrane::authentication
{
class LoginCubit;
}
namespace kestrane::firebase
{
class FirebaseAuth;
}

namespace kestrane::authentication::login
{

// The session as the login page sees it.
class ILoginSession
{
public:
    virtual ~ILoginSession() = default;
    virtual LoginState state() const = 0;
    // Every new state from now on.
    virtual async::Stream<LoginState> states() = 0;
    virtual QCoro::Task<void> login(Credentials credentials, bool retry) = 0;
    virtual QCoro::Task<void> completeMfaChallenge(QString code, MFAInfoWithCredential credential)
        = 0;
    virtual QCoro::Task<void> resetPassword(QString email) = 0;
};

// The account operations of the registration and the password change. Failures of the
// authentication service are firebase::FirebaseAuthException; a failed write of the record throws
// the store's error.
class IAccountClient
{
public:
    virtual ~IAccountClient() = default;
    // Creates the account and signs it in; its uid.
    virtual QCoro::Task<QString> createUser(QString email, QString password) = 0;
    // The signed-in user's uid and e-mail; empty while nobody is signed in.
    virtual QString signedInUid() const = 0;
    virtual QString signedInEmail() const = 0;
    // Operations on the signed-in user.
    virtual QCoro::Task<void> sendEmailVerification() = 0;
    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;
    virtual QCoro::Task<void> reauthenticate(QString email, QString password) = 0;
    virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;
    // Merges the fields into "users/<uid>".
    virtual QCoro::Task<void> mergeUserDocument(QString uid, QVariantMap fields) = 0;
};

// The session state holder behind ILoginSession.
class CubitLoginSession : public ILoginSession
{
public:
    explicit CubitLoginSession(LoginCubit &cubit);
    LoginState state() const override;
    async::Stream<LoginState> states() override;
    QCoro::Task<void> login(Credentials credentials, bool retry) override;
    QCoro::Task<void> completeMfaChallenge(QString code, MFAInfoWithCredential credential) override;
    QCoro::Task<void> resetPassword(QString email) override;

private:
    LoginCubit &m_cubit;
};

// The authentication client and the document store of the application (or the given ones).
class FirebaseAccountClient : public IAccountClient
{
public:
    // auth: null for the default app's client; writeDocument: empty for the default document
    // store (a set with merging).
    using DocumentMerge = std::function<QCoro::Task<void>(QString path, QVariantMap fields)>;
    explicit FirebaseAccountClient(
        firebase::FirebaseAuth *auth = nullptr, DocumentMerge writeDocument = {});

    QCoro::Task<QString> createUser(QString email, QString password) override;
    QString signedInUid() const override;
    QString signedInEmail() const override;
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> mergeUserDocument(QString uid, QVariantMap fields) override;

private:
    firebase::FirebaseAuth &auth() const;
    firebase::FirebaseAuth *m_auth;
    DocumentMerge m_writeDocument;
};

} // namespace kestrane::authentication::login
