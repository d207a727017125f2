/*
 * Adapts the application's login cubit and its Firebase client to the two interfaces the sign-in
 * screens use. The session side keeps no state of its own: state, stream and tasks come straight
 * from the cubit it refers to, which has to outlive it. The account side picks its client anew at
 * each call, the given one or the default app's, and lets failures pass to whoever awaits the
 * task. The user's record is written through the given function if there is one, else to the
 * default document store.
 */
#include "features/authentication/login/login_services.h"

#include "features/authentication/login_cubit.h"
#include "features/onboarding/consent_document.h"
#include "firebase/auth/firebase_auth.h"
#include "repositories/document_store.h"

namespace kestrane::authentication::login
{

CubitLoginSession::CubitLoginSession(LoginCubit &cubit)
    : m_cubit(cubit)
{
}

LoginState CubitLoginSession::state() const
{
    return m_cubit.state();
}

async::Stream<LoginState> CubitLoginSession::states()
{
    return m_cubit.stream();
}

QCoro::Task<void> CubitLoginSession::login(Credentials credentials, bool retry)
{
    return m_cubit.login(std::move(credentials), retry);
}

QCoro::Task<void> CubitLoginSession::completeMfaChallenge(
    QString code, MFAInfoWithCredential credential)
{
    return m_cubit.completeMfaChallenge(std::move(code), std::move(credential));
}

QCoro::Task<void> CubitLoginSession::resetPassword(QString email)
{
    return m_cubit.resetPassword(std::move(email));
}

FirebaseAccountClient::FirebaseAccountClient(
    firebase::FirebaseAuth *auth, DocumentMerge writeDocument)
    : m_auth(auth)
    , m_writeDocument(std::move(writeDocument))
{
}

// Resolved at each call, so the default instance is first asked for when an operation needs it,
// not when this object is built. A given client isn't owned and must outlive this object.
firebase::FirebaseAuth &FirebaseAccountClient::auth() const
{
    return m_auth ? *m_auth : firebase::FirebaseAuth::instance();
}

QCoro::Task<QString> FirebaseAccountClient::createUser(QString email, QString password)
{
    auto creating = auth().createUserWithEmailAndPassword(std::move(email), std::move(password));
    const firebase::User user = co_await std::move(creating);
    co_return user.uid;
}

QString FirebaseAccountClient::signedInUid() const
{
    const std::optional<firebase::User> user = auth().currentUser();
    return user ? user->uid : QString();
}

QString FirebaseAccountClient::signedInEmail() const
{
    const std::optional<firebase::User> user = auth().currentUser();
    return user ? user->email : QString();
}

// Not a coroutine: the client is chosen at the call itself and its own task is handed back.
QCoro::Task<void> FirebaseAccountClient::sendEmailVerification()
{
    return auth().sendEmailVerification();
}

QCoro::Task<void> FirebaseAccountClient::updateDisplayName(QString displayName)
{
    return auth().updateDisplayName(std::move(displayName));
}

QCoro::Task<void> FirebaseAccountClient::reauthenticate(QString email, QString password)
{
    auto signingIn
        = auth().reauthenticateWithEmailAndPassword(std::move(email), std::move(password));
    co_await std::move(signingIn);
}

QCoro::Task<void> FirebaseAccountClient::updatePassword(QString newPassword)
{
    return auth().updatePassword(std::move(newPassword));
}

QCoro::Task<void> FirebaseAccountClient::mergeUserDocument(QString uid, QVariantMap fields)
{
    const QString path = onboarding::userDocumentPath(uid);
    // An empty function stands for the default store; calling it would throw
    // std::bad_function_call.
    if (m_writeDocument) {
        auto writing = m_writeDocument(path, std::move(fields));
        co_await std::move(writing);
        co_return;
    }
    // Merging keeps the fields of an existing document that `fields` doesn't name; a plain set
    // would replace the whole document.
    auto writing
        = repositories::defaultFirestore().document(path).set(fields, firebase::SetOption::Merge);
    co_await std::move(writing);
}

} // namespace kestrane::authentication::login
