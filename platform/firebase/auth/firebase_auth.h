#pragma once
// The authentication client: e-mail-and-password accounts over the Identity Toolkit REST
// interface, ID tokens renewed through the secure-token service before they expire, and the
// session kept across restarts.
//
//   FirebaseAuth &auth = FirebaseAuth::instance();          // of the default cloud app
//   co_await auth.initialize();                              // restores a kept session
//   User user = co_await auth.signInWithEmailAndPassword(email, password);
//   QString token = co_await auth.getIdToken();              // renewed when about to expire
//   auto sub = auth.authStateChanges().listen([](const std::optional<User> &u) { ... });
//
// Endpoints follow the emulator conventions: with FIREBASE_AUTH_EMULATOR_HOST=host:port the
// client speaks plain HTTP to host:port/identitytoolkit.googleapis.com/... and
// host:port/securetoken.googleapis.com/...; without it, HTTPS to the production hosts.
// Failures throw FirebaseAuthException. Everything runs on the thread that made the client.

#include "async/clock.h"
#include "async/stream.h"
#include "firebase/auth/auth_exception.h"
#include "firebase/auth/auth_types.h"
#include "firebase/auth/session_store.h"
#include "firebase/core/app_options.h"
#include "firebase/core/firebase_app.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::firebase
{

struct AuthOptions {
    QString apiKey;
    ServiceEndpoint identityToolkit;
    ServiceEndpoint secureToken;
    // Sent as "x-ios-bundle-identifier" when not empty.
    QString bundleIdentifier;
    // Where the session is kept; none keeps it in memory only.
    std::shared_ptr<SessionStore> sessionStore;
    // Renews the ID token this long before it expires.
    std::chrono::seconds refreshMargin { 300 };
    // Time for token expiry and the renewal timer; nullptr: the default clock.
    async::Clock *clock = nullptr;

    // The app's API key and macOS bundle identifier, FIREBASE_AUTH_EMULATOR_HOST, and the
    // session in the secret store.
    static AuthOptions forApp(const FirebaseApp &app);
};

class FirebaseAuth : public QObject
{
    Q_OBJECT
public:
    FirebaseAuth(FirebaseApp &app, AuthOptions options, QObject *parent = nullptr);
    ~FirebaseAuth() override;

    // The client of the default cloud app, made on first use.
    static FirebaseAuth &instance();

    // Restores the kept session (once; later calls return at once). Until it has finished the
    // streams report nothing.
    QCoro::Task<> initialize();
    bool isInitialized() const;

    std::optional<User> currentUser() const;

    // Sign-in and sign-out. Each successful one reports the new user on the streams.
    QCoro::Task<User> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<User> createUserWithEmailAndPassword(QString email, QString password);
    QCoro::Task<User> signInWithCustomToken(QString token);
    QCoro::Task<> signOut();
    QCoro::Task<> sendPasswordResetEmail(QString email);

    // Operations on the signed-in user (FirebaseAuthException "no-current-user" without one).
    // The ID token, renewed first when it expires within the refresh margin or when forced.
    QCoro::Task<QString> getIdToken(bool forceRefresh = false);
    QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false);
    // Reads the account again (for example to see a newly verified address).
    QCoro::Task<User> reload();
    QCoro::Task<> updatePassword(QString newPassword);
    QCoro::Task<> updateDisplayName(QString displayName);
    QCoro::Task<> sendEmailVerification();
    // Signs in again with the signed-in account's credentials (a fresh sign-in time); fails with
    // "user-mismatch" for another account's.
    QCoro::Task<User> reauthenticateWithEmailAndPassword(QString email, QString password);

    // Each stream gives a new subscriber the current state first (on the next turn of the event
    // loop, once initialised), then every change:
    //   authStateChanges: sign-in and sign-out;
    //   idTokenChanges:   those and every new ID token;
    //   userChanges:      those, new ID tokens and changes of the profile.
    async::Stream<std::optional<User>> authStateChanges() const;
    async::Stream<std::optional<User>> idTokenChanges() const;
    async::Stream<std::optional<User>> userChanges() const;

    // The signed-in user's ID token for the document store and other clients; the empty text
    // when nobody is signed in.
    std::function<QCoro::Task<QString>()> tokenProvider();

Q_SIGNALS:
    void authStateChanged();
    void idTokenChanged();
    void userChanged();
    void refreshFinished();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrane::firebase
