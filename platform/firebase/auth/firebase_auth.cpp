/*
 * Signs users in against the Identity Toolkit REST service, keeps their tokens fresh and reports
 * each change through streams and signals. Public methods mostly delegate to Impl, whose call and
 * send turn HTTP answers into JSON or a FirebaseAuthException. State changes follow one order:
 * change the fields in memory, persist the session, then report. Token reads go through
 * currentToken, which joins a refresh already in flight. Nothing is reported until initialize has
 * finished loading the kept session. Coroutines can resume after a sign-out or a change of user,
 * so several compare uids after an await.
 */
#include "firebase/auth/firebase_auth.h"

#include "firebase/core/firebase_loggers.h"
#include "http/http_client.h"
#include "logging/logger.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

namespace kestrane::firebase
{
namespace
{

using UserState = std::optional<User>;

logging::Logger &firebaseAuthLog()
{
    return namedLogger(kFirebaseAuthLogger);
}

// A missing key and a value that is not a JSON string both give an empty string, so callers test
// for emptiness instead of presence.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// Accepts milliseconds as a number or as decimal text: "1700000000000" becomes 2023-11-14 22:13:20
// UTC. Missing, unparsable, zero and negative values all give a null QDateTime.
QDateTime fromMillis(const QJsonValue &v)
{
    const qint64 ms = v.isString() ? v.toString().toLongLong() : v.toInteger();
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

// The body of a sign-in or sign-up with an address and a password.
QJsonObject passwordCredentials(const QString &email, const QString &password)
{
    return { { QStringLiteral("email"), email }, { QStringLiteral("password"), password },
        { QStringLiteral("returnSecureToken"), true } };
}

// An answer that waits for a second factor does not complete the sign-in.
void refuseSecondFactorPending(const QJsonObject &answer)
{
    if (answer.contains(QStringLiteral("mfaPendingCredential")))
        throw FirebaseAuthException(QStringLiteral("multi-factor-auth-required"),
            QStringLiteral(
                "Proof of ownership of a second factor is required to complete sign-in."));
}

} // namespace

// Both endpoints read the same environment variable, so one setting redirects sign-in calls and
// token refreshes together. The session store is chosen by API key.
AuthOptions AuthOptions::forApp(const FirebaseApp &app)
{
    AuthOptions o;
    o.apiKey = app.options().apiKey;
    o.bundleIdentifier = app.options().macosBundleId;
    o.identityToolkit = ServiceEndpoint::fromEnvironment(
        "FIREBASE_AUTH_EMULATOR_HOST", QStringLiteral("identitytoolkit.googleapis.com"));
    o.secureToken = ServiceEndpoint::fromEnvironment(
        "FIREBASE_AUTH_EMULATOR_HOST", QStringLiteral("securetoken.googleapis.com"));
    o.sessionStore = SecretSessionStore::forApiKey(o.apiKey);
    return o;
}

// The client's whole state, owned by FirebaseAuth and destroyed with it. Its coroutines are static
// and take a plain Impl pointer, so a QPointer to q taken before an await is the way to learn
// afterwards whether self still exists.
struct FirebaseAuth::Impl {
    FirebaseAuth *q;
    FirebaseApp &app;
    AuthOptions options;

    bool initialized = false;
    // Set while the first initialize loads the session; later callers then wait for its signal
    // instead of loading again.
    bool initializing = false;
    UserState user;
    QString idToken;
    QString refreshToken;
    // Measured on clock(), so tokens and timers follow the same clock when one is supplied in the
    // options.
    async::TimePoint expiresAt {};
    async::TimerHandle renewal;
    // True while one refresh is in flight. Other callers then wait for refreshFinished and read
    // the outcome from refreshError.
    bool refreshing = false;
    std::exception_ptr refreshError;

    async::StreamController<UserState> authState;
    async::StreamController<UserState> idTokens;
    async::StreamController<UserState> users;

    Impl(FirebaseAuth *owner, FirebaseApp &a, AuthOptions o)
        : q(owner)
        , app(a)
        , options(std::move(o))
    {
        // A store is put in place here so that persist and initialize can use the pointer without
        // a null check.
        if (!options.sessionStore)
            options.sessionStore = std::make_shared<MemorySessionStore>();
    }

    async::Clock &clock() const { return options.clock ? *options.clock : async::defaultClock(); }

    QUrl identityUrl(const QString &path) const
    {
        QUrl url
            = options.identityToolkit.url(path, QStringLiteral("/identitytoolkit.googleapis.com"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("key"), options.apiKey);
        url.setQuery(query);
        return url;
    }

    QUrl secureTokenUrl() const
    {
        QUrl url = options.secureToken.url(
            QStringLiteral("/v1/token"), QStringLiteral("/securetoken.googleapis.com"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("key"), options.apiKey);
        url.setQuery(query);
        return url;
    }

    // Every outcome becomes either a JSON object or a FirebaseAuthException. Transport failures
    // turn into network errors, and an "error" object is translated from its message. Anything
    // else, such as a 502 with an HTML body, becomes "internal-error" with the status in its text.
    static QCoro::Task<QJsonObject> send(Impl *self, http::HttpRequest request)
    {
        if (!self->options.bundleIdentifier.isEmpty())
            request.setHeader(QByteArrayLiteral("x-ios-bundle-identifier"),
                self->options.bundleIdentifier.toUtf8());
        http::HttpResponse response;
        try {
            QCoro::Task<http::HttpResponse> sending = self->app.http().send(std::move(request));
            response = co_await std::move(sending);
        } catch (const http::HttpError &e) {
            throw FirebaseAuthException::networkError(e.message());
        }
        const std::optional<QJsonObject> body = response.jsonObject();
        // Status 200 is not enough: without a JSON object the answer falls through to the failures
        // below.
        if (response.status == 200 && body)
            co_return *body;
        if (body && body->value(QStringLiteral("error")).isObject())
            throw FirebaseAuthException::fromServerMessage(body->value(QStringLiteral("error"))
                                                               .toObject()
                                                               .value(QStringLiteral("message"))
                                                               .toString());
        throw FirebaseAuthException(QStringLiteral("internal-error"),
            QStringLiteral("Unexpected answer of the identity service (status %1)")
                .arg(response.status));
    }

    static QCoro::Task<QJsonObject> call(Impl *self, QString method, QJsonObject body)
    {
        QCoro::Task<QJsonObject> sending = send(self,
            http::HttpRequest::postJson(
                self->identityUrl(QStringLiteral("/v1/accounts:") + method), body));
        co_return co_await std::move(sending);
    }

    // Takes over a new token pair and restarts the renewal timer. An answer without a refresh
    // token keeps the present one. A lifetime that is missing, zero or unreadable arrives as 0 and
    // counts as 3600 seconds.
    void applyTokens(const QString &newIdToken, const QString &newRefreshToken, int expiresIn)
    {
        idToken = newIdToken;
        if (!newRefreshToken.isEmpty())
            refreshToken = newRefreshToken;
        expiresAt = clock().now() + std::chrono::seconds(expiresIn > 0 ? expiresIn : 3600);
        scheduleRenewal();
    }

    // Plans one renewal at refreshMargin before expiry. With a lifetime of 3600 seconds and a
    // margin of 300, the timer fires after 3300. The old timer is cancelled first, so at most one
    // is pending, and without an ID token none is set.
    void scheduleRenewal()
    {
        renewal.cancel();
        if (idToken.isEmpty())
            return;
        const auto due = expiresAt
            - std::chrono::duration_cast<std::chrono::microseconds>(options.refreshMargin);
        auto delay = std::chrono::duration_cast<async::Duration>(due - clock().now());
        // A margin longer than the remaining lifetime would make the delay negative; the renewal
        // then runs at once.
        if (delay.count() < 0)
            delay = async::Duration(0);
        // The timer can fire after the client is gone, so the callback holds a QPointer and not
        // the Impl.
        QPointer<FirebaseAuth> owner(q);
        renewal = clock().singleShot(delay, [owner] {
            if (!owner)
                return;
            QCoro::Task<> renewing = renewInBackground(owner->d.get());
            // QCoro starts a task eagerly and lets it run on after its Task object is destroyed,
            // so dropping it here does not stop the renewal.
            static_cast<void>(std::move(renewing));
        });
    }

    // Nobody awaits this task, so its failures end in the log. A failure sets no new timer; by
    // then the token lies within the margin, and the next currentToken call tries again.
    static QCoro::Task<> renewInBackground(Impl *self)
    {
        QPointer<FirebaseAuth> owner(self->q);
        try {
            QCoro::Task<> refreshing = refreshShared(self);
            co_await std::move(refreshing);
        } catch (const FirebaseAuthException &e) {
            if (owner)
                firebaseAuthLog().warning(QStringLiteral("Renewing the ID token failed: ") + e.code());
        } catch (const std::exception &e) {
            if (owner)
                firebaseAuthLog().warning(
                    QStringLiteral("Renewing the ID token failed: ") + QString::fromUtf8(e.what()));
        }
    }

    // Needs a current user. The ID token is left out on purpose of the format: a restored session
    // holds only the refresh token and obtains an ID token on first use. The keys must match those
    // that initialize reads, and the times are decimal text that fromMillis understands.
    QJsonObject sessionJson() const
    {
        return { { QStringLiteral("uid"), user->uid }, { QStringLiteral("email"), user->email },
            { QStringLiteral("displayName"), user->displayName },
            { QStringLiteral("emailVerified"), user->emailVerified },
            { QStringLiteral("createdAt"),
                QString::number(user->creationTime.toMSecsSinceEpoch()) },
            { QStringLiteral("lastLoginAt"),
                QString::number(user->lastSignInTime.toMSecsSinceEpoch()) },
            { QStringLiteral("refreshToken"), refreshToken } };
    }

    // Decides between saving and clearing by looking at the user at the time of the call, so
    // callers change the fields first. A store failure is logged and swallowed: the sign-in or
    // sign-out still holds in memory.
    static QCoro::Task<> persist(Impl *self)
    {
        try {
            if (self->user) {
                QCoro::Task<> saving = self->options.sessionStore->save(self->sessionJson());
                co_await std::move(saving);
            } else {
                QCoro::Task<> clearing = self->options.sessionStore->clear();
                co_await std::move(clearing);
            }
        } catch (const std::exception &e) {
            firebaseAuthLog().warning(
                QStringLiteral("Cannot keep the session: ") + QString::fromUtf8(e.what()));
        }
    }

    enum Change { AuthState = 1, IdToken = 2, Profile = 4 };
    // AuthState reaches all three streams, IdToken only the token stream and Profile only the user
    // stream. A renewed token therefore does not look like a new sign-in. Calls before
    // initialization are silent, because initialize reports the state reached by then.
    void report(int changes)
    {
        if (!initialized)
            return;
        // A listener may delete the client while being notified, so the owner is checked again
        // before each further member access.
        QPointer<FirebaseAuth> owner(q);
        // A copy, so that the three streams carry the same value even if a listener changes the
        // user in between.
        const UserState state = user;
        if (changes & AuthState) {
            authState.add(state);
            if (owner)
                Q_EMIT q->authStateChanged();
        }
        if (owner && (changes & (AuthState | IdToken))) {
            idTokens.add(state);
            if (owner)
                Q_EMIT q->idTokenChanged();
        }
        if (owner && (changes & (AuthState | Profile))) {
            users.add(state);
            if (owner)
                Q_EMIT q->userChanged();
        }
    }

    // Builds a user from one entry of a "lookup" answer. Absent fields become empty strings, false
    // or null times.
    static User userFrom(const QJsonObject &info)
    {
        User u;
        u.uid = text(info, "localId");
        u.email = text(info, "email");
        u.displayName = text(info, "displayName");
        u.emailVerified = info.value(QStringLiteral("emailVerified")).toBool();
        u.creationTime = fromMillis(info.value(QStringLiteral("createdAt")));
        u.lastSignInTime = fromMillis(info.value(QStringLiteral("lastLoginAt")));
        return u;
    }

    // After a sign-in answer with tokens: reads the account and makes it the current user.
    static QCoro::Task<User> completeSignIn(Impl *self, QJsonObject answer)
    {
        const QString newIdToken = text(answer, "idToken");
        if (newIdToken.isEmpty())
            throw FirebaseAuthException(QStringLiteral("internal-error"),
                QStringLiteral("The sign-in answer holds no ID token"));
        // The lookup uses the new token directly, and no field has changed yet. If it fails, the
        // previous user and tokens stay in place.
        QCoro::Task<QJsonObject> looking
            = call(self, QStringLiteral("lookup"), { { QStringLiteral("idToken"), newIdToken } });
        // (The answer is named before it is taken apart: GCC 12 mishandles temporaries that
        // follow a co_await in the same expression.)
        const QJsonObject looked = co_await std::move(looking);
        const QJsonObject info = looked.value(QStringLiteral("users")).toArray().at(0).toObject();
        // Must be worked out before the user is overwritten. Signing in again under the same uid
        // then reports only the token and profile, not an authentication change.
        const bool sameUser = self->user && self->user->uid == text(info, "localId");
        self->user = userFrom(info);
        // The tokens go in before persist, since the saved session includes the refresh token.
        self->applyTokens(
            newIdToken, text(answer, "refreshToken"), text(answer, "expiresIn").toInt());
        QCoro::Task<> persisting = persist(self);
        co_await std::move(persisting);
        self->report(sameUser ? (IdToken | Profile) : (AuthState | IdToken | Profile));
        co_return User(*self->user); // a copy: QCoro 0.8 moves from an lvalue given to co_return
    }

    // Clears memory only. Callers follow it with persist, which finds no user and clears the
    // store, and then report. The timer is cancelled so that it does not start a refresh without a
    // session; a refresh already in flight is recognised by the uid check in doRefresh.
    void forgetSession()
    {
        user.reset();
        idToken.clear();
        refreshToken.clear();
        renewal.cancel();
    }

    // Lets one refresh serve all callers that arrive while it runs. The first does the work; the
    // others wait for refreshFinished and then get the same result or the same exception.
    static QCoro::Task<> refreshShared(Impl *self)
    {
        if (self->refreshing) {
            QPointer<FirebaseAuth> owner(self->q);
            co_await qCoro(self->q, &FirebaseAuth::refreshFinished);
            if (!owner)
                throw FirebaseAuthException(
                    QStringLiteral("internal-error"), QStringLiteral("The client went away"));
            if (self->refreshError)
                std::rethrow_exception(self->refreshError);
            co_return;
        }
        // Set before the first await, so a caller that arrives during the request finds it and
        // waits.
        self->refreshing = true;
        self->refreshError = nullptr;
        QPointer<FirebaseAuth> owner(self->q);
        try {
            QCoro::Task<> refreshing = doRefresh(self);
            co_await std::move(refreshing);
        } catch (...) {
            // The error is stored instead of thrown at once, because the flag must be reset and
            // the waiters woken first. With the client gone there is no field left to store it in,
            // so it goes straight to the caller.
            if (owner)
                self->refreshError = std::current_exception();
            else
                throw;
        }
        if (!owner)
            co_return;
        // Lowered before the signal: a listener that asks for another refresh then starts one
        // instead of waiting for the signal that is already going out.
        self->refreshing = false;
        Q_EMIT self->q->refreshFinished();
        if (self->refreshError)
            std::rethrow_exception(self->refreshError);
    }

    // Exchanges the refresh token for a new ID token. An answer that says the session is over
    // signs the user out locally; other failures, such as a lost network, leave the session as it
    // was. Both are thrown to the caller.
    static QCoro::Task<> doRefresh(Impl *self)
    {
        if (!self->user || self->refreshToken.isEmpty())
            throw FirebaseAuthException::noCurrentUser();
        // Kept to compare after the request, as the user may have signed out or changed meanwhile.
        const QString uid = self->user->uid;
        http::HttpRequest request;
        request.method = QByteArrayLiteral("POST");
        request.url = self->secureTokenUrl();
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        // QUrlQuery leaves a plus sign as it is, and form decoding would read it as a space.
        // Encoding the token first turns "a+b" into "a%2Bb".
        form.addQueryItem(QStringLiteral("refresh_token"),
            QString::fromLatin1(QUrl::toPercentEncoding(self->refreshToken)));
        request.body = form.toString(QUrl::FullyEncoded).toUtf8();
        request.setHeader(QByteArrayLiteral("content-type"),
            QByteArrayLiteral("application/x-www-form-urlencoded"));
        QJsonObject answer;
        // C++ forbids co_await inside a catch handler, so the failure is carried out of it; the
        // sign-out below has to await the store.
        std::optional<FirebaseAuthException> failure;
        try {
            QCoro::Task<QJsonObject> sending = send(self, std::move(request));
            answer = co_await std::move(sending);
        } catch (const FirebaseAuthException &e) {
            failure = e;
        }
        if (failure) {
            const QString &code = failure->code();
            const bool sessionEnded = code == QStringLiteral("user-token-expired")
                || code == QStringLiteral("invalid-user-token")
                || code == QStringLiteral("user-not-found")
                || code == QStringLiteral("user-disabled");
            // The uid check keeps a late refusal for an earlier user from signing out the present
            // one.
            if (sessionEnded && self->user && self->user->uid == uid) {
                firebaseAuthLog().info(QStringLiteral("The session ended on the server (") + code
                    + QStringLiteral("); signing out"));
                self->forgetSession();
                QCoro::Task<> persisting = persist(self);
                co_await std::move(persisting);
                self->report(AuthState);
            }
            throw *failure;
        }
        if (!self->user || self->user->uid != uid)
            co_return; // signed out or in as another user meanwhile
        // This endpoint spells its keys with underscores, unlike the idToken and refreshToken of
        // the account calls.
        self->applyTokens(text(answer, "id_token"), text(answer, "refresh_token"),
            text(answer, "expires_in").toInt());
        // The answer may have replaced the refresh token, so the stored session is written again.
        QCoro::Task<> persisting = persist(self);
        co_await std::move(persisting);
        self->report(IdToken);
    }

    // Returns the held token while it is good for longer than the margin. With expiry at 3600
    // seconds and a margin of 300, a call at 3299 gets the held token and one at 3300 refreshes. A
    // restored session has no ID token and so refreshes on its first call.
    static QCoro::Task<QString> currentToken(Impl *self, bool force)
    {
        if (!self->user)
            throw FirebaseAuthException::noCurrentUser();
        const auto margin
            = std::chrono::duration_cast<std::chrono::microseconds>(self->options.refreshMargin);
        if (force || self->idToken.isEmpty() || self->clock().now() + margin >= self->expiresAt) {
            QCoro::Task<> refreshing = refreshShared(self);
            co_await std::move(refreshing);
        }
        co_return QString(
            self->idToken); // a copy: QCoro 0.8 moves from an lvalue given to co_return
    }

    // Wraps a live stream so that a new subscriber also receives the present state once. Before
    // initialization nothing is replayed, as the report at the end of initialize delivers the
    // first state.
    async::Stream<UserState> replaying(const async::StreamController<UserState> &controller) const
    {
        QPointer<FirebaseAuth> owner(q);
        async::Stream<UserState> live = controller.stream();
        return async::Stream<UserState>::create(
            [owner, live](async::StreamSink<UserState> sink) -> std::function<void()> {
                // Shared by the live observer and the queued replay. A live event that comes first
                // sets it, and the replay is then skipped so that the subscriber does not get the
                // same state twice.
                auto delivered = std::make_shared<bool>(false);
                auto subscription = std::make_shared<async::Subscription>(live.subscribe(
                    async::Observer<UserState> { [sink, delivered](const UserState &state) {
                                                    *delivered = true;
                                                    sink.add(state);
                                                },
                        [sink](std::exception_ptr error) { sink.addError(error); },
                        [sink] { sink.close(); } }));
                if (owner) {
                    // Queued so that the replay comes after the subscribe call has returned. With
                    // the client as context object, Qt drops the call if the client is destroyed
                    // first.
                    QMetaObject::invokeMethod(
                        owner.data(),
                        [owner, sink, delivered] {
                            if (owner && !*delivered && owner->d->initialized) {
                                *delivered = true;
                                sink.add(owner->d->user);
                            }
                        },
                        Qt::QueuedConnection);
                }
                return [subscription] { subscription->cancel(); };
            });
    }
};

FirebaseAuth::FirebaseAuth(FirebaseApp &app, AuthOptions options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, app, std::move(options)))
{
    app.markUsed();
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
FirebaseAuth::~FirebaseAuth() = default;

bool FirebaseAuth::isInitialized() const
{
    return d->initialized;
}

std::optional<User> FirebaseAuth::currentUser() const
{
    return d->user;
}

// Created on first use for the default app and held by a plain pointer, so no destructor runs at
// process exit. It still has to be initialized by the caller.
FirebaseAuth &FirebaseAuth::instance()
{
    static FirebaseAuth *auth = [] {
        FirebaseApp &app = FirebaseApp::defaultApp();
        return new FirebaseAuth(app, AuthOptions::forApp(app));
    }();
    return *auth;
}

// Loads the kept session once and then announces the first state, signed in or not. Later calls
// return at once. A store that cannot be read is logged and treated as holding no session.
QCoro::Task<> FirebaseAuth::initialize()
{
    if (d->initialized)
        co_return;
    if (d->initializing) {
        // report stays silent until initialization is done, so the first authStateChanged is the
        // one sent at the end of the running call.
        co_await qCoro(this, &FirebaseAuth::authStateChanged);
        co_return;
    }
    d->initializing = true;
    QPointer<FirebaseAuth> owner(this);
    std::optional<QJsonObject> kept;
    try {
        QCoro::Task<std::optional<QJsonObject>> loading = d->options.sessionStore->load();
        kept = co_await std::move(loading);
    } catch (const std::exception &e) {
        firebaseAuthLog().warning(
            QStringLiteral("Cannot read the kept session: ") + QString::fromUtf8(e.what()));
    }
    if (!owner)
        co_return;
    // Both the uid and the refresh token are needed to continue a session. A sign-in that
    // completed while the store was loading takes precedence over the kept one.
    if (kept && !text(*kept, "uid").isEmpty() && !text(*kept, "refreshToken").isEmpty()
        && !d->user) {
        User u;
        u.uid = text(*kept, "uid");
        u.email = text(*kept, "email");
        u.displayName = text(*kept, "displayName");
        u.emailVerified = kept->value(QStringLiteral("emailVerified")).toBool();
        u.creationTime = fromMillis(kept->value(QStringLiteral("createdAt")));
        u.lastSignInTime = fromMillis(kept->value(QStringLiteral("lastLoginAt")));
        d->user = u;
        d->refreshToken = text(*kept, "refreshToken");
        firebaseAuthLog().info(QStringLiteral("Restored the session of ") + u.uid);
    }
    d->initializing = false;
    // Must be set before the report, which otherwise returns without telling anyone.
    d->initialized = true;
    d->report(Impl::AuthState);
}

QCoro::Task<User> FirebaseAuth::signInWithEmailAndPassword(QString email, QString password)
{
    QCoro::Task<QJsonObject> calling = Impl::call(
        d.get(), QStringLiteral("signInWithPassword"), passwordCredentials(email, password));
    const QJsonObject answer = co_await std::move(calling);
    // Checked before completeSignIn, where an answer without an ID token would surface as
    // "internal-error" and hide the need for a second factor.
    refuseSecondFactorPending(answer);
    QCoro::Task<User> completing = Impl::completeSignIn(d.get(), answer);
    co_return co_await std::move(completing);
}

// The new account becomes the current user through the same path as a sign-in, replacing whoever
// was signed in.
QCoro::Task<User> FirebaseAuth::createUserWithEmailAndPassword(QString email, QString password)
{
    QCoro::Task<QJsonObject> calling
        = Impl::call(d.get(), QStringLiteral("signUp"), passwordCredentials(email, password));
    const QJsonObject answer = co_await std::move(calling);
    QCoro::Task<User> completing = Impl::completeSignIn(d.get(), answer);
    co_return co_await std::move(completing);
}

QCoro::Task<User> FirebaseAuth::signInWithCustomToken(QString token)
{
    QCoro::Task<QJsonObject> calling = Impl::call(d.get(), QStringLiteral("signInWithCustomToken"),
        { { QStringLiteral("token"), token }, { QStringLiteral("returnSecureToken"), true } });
    const QJsonObject answer = co_await std::move(calling);
    QCoro::Task<User> completing = Impl::completeSignIn(d.get(), answer);
    co_return co_await std::move(completing);
}

// Works locally, without a call to the server. The store is cleared even if nobody was signed in,
// but a change is reported only if somebody was.
QCoro::Task<> FirebaseAuth::signOut()
{
    const bool wasSignedIn = d->user.has_value();
    d->forgetSession();
    QCoro::Task<> persisting = Impl::persist(d.get());
    co_await std::move(persisting);
    if (wasSignedIn)
        d->report(Impl::AuthState);
}

// Needs no signed-in user: the account is named by its address alone.
QCoro::Task<> FirebaseAuth::sendPasswordResetEmail(QString email)
{
    QCoro::Task<QJsonObject> calling = Impl::call(d.get(), QStringLiteral("sendOobCode"),
        { { QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET") },
            { QStringLiteral("email"), email } });
    co_await std::move(calling);
}

QCoro::Task<QString> FirebaseAuth::getIdToken(bool forceRefresh)
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), forceRefresh);
    co_return co_await std::move(getting);
}

QCoro::Task<IdTokenResult> FirebaseAuth::getIdTokenResult(bool forceRefresh)
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), forceRefresh);
    const QString token = co_await std::move(getting);
    std::optional<IdTokenResult> result = IdTokenResult::decode(token);
    if (!result)
        throw FirebaseAuthException(
            QStringLiteral("internal-error"), QStringLiteral("The ID token cannot be read"));
    co_return *result;
}

// Reads the account again and reports only if a field differs; an unchanged account causes neither
// a write nor an event. If the server no longer knows the user, the session is ended before the
// error is thrown.
QCoro::Task<User> FirebaseAuth::reload()
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), false);
    const QString token = co_await std::move(getting);
    const QString uid = d->user ? d->user->uid : QString();
    QJsonObject answer;
    std::optional<FirebaseAuthException> failure;
    try {
        QCoro::Task<QJsonObject> calling = Impl::call(
            d.get(), QStringLiteral("lookup"), { { QStringLiteral("idToken"), token } });
        answer = co_await std::move(calling);
    } catch (const FirebaseAuthException &e) {
        failure = e;
    }
    if (failure) {
        if (failure->code() == QStringLiteral("user-not-found") && d->user && d->user->uid == uid) {
            d->forgetSession();
            QCoro::Task<> persisting = Impl::persist(d.get());
            co_await std::move(persisting);
            d->report(Impl::AuthState);
        }
        throw *failure;
    }
    // The answer belongs to the user who asked, so it must not be written over another user's
    // data.
    if (!d->user || d->user->uid != uid)
        throw FirebaseAuthException::noCurrentUser();
    const User fresh
        = Impl::userFrom(answer.value(QStringLiteral("users")).toArray().at(0).toObject());
    if (fresh != *d->user) {
        d->user = fresh;
        QCoro::Task<> persisting = Impl::persist(d.get());
        co_await std::move(persisting);
        d->report(Impl::Profile);
    }
    co_return User(*d->user);
}

QCoro::Task<> FirebaseAuth::updatePassword(QString newPassword)
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), false);
    const QString token = co_await std::move(getting);
    QCoro::Task<QJsonObject> calling = Impl::call(d.get(), QStringLiteral("update"),
        { { QStringLiteral("idToken"), token }, { QStringLiteral("password"), newPassword },
            { QStringLiteral("returnSecureToken"), true } });
    const QJsonObject answer = co_await std::move(calling);
    // A password change revokes earlier refresh tokens, so the new pair is taken over and stored
    // to keep the session renewable. Only the token is reported, as no profile field changes.
    if (!text(answer, "idToken").isEmpty() && d->user) {
        d->applyTokens(text(answer, "idToken"), text(answer, "refreshToken"),
            text(answer, "expiresIn").toInt());
        QCoro::Task<> persisting = Impl::persist(d.get());
        co_await std::move(persisting);
        d->report(Impl::IdToken);
    }
}

QCoro::Task<> FirebaseAuth::updateDisplayName(QString displayName)
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), false);
    const QString token = co_await std::move(getting);
    QJsonObject body { { QStringLiteral("idToken"), token },
        { QStringLiteral("returnSecureToken"), true } };
    // An empty name is sent as a request to delete the attribute instead of as an empty value.
    if (displayName.isEmpty())
        body.insert(
            QStringLiteral("deleteAttribute"), QJsonArray { QStringLiteral("DISPLAY_NAME") });
    else
        body.insert(QStringLiteral("displayName"), displayName);
    QCoro::Task<QJsonObject> calling = Impl::call(d.get(), QStringLiteral("update"), body);
    co_await std::move(calling);
    // The local copy is updated without another lookup, and an unchanged name causes neither a
    // write nor an event.
    if (d->user && d->user->displayName != displayName) {
        d->user->displayName = displayName;
        QCoro::Task<> persisting = Impl::persist(d.get());
        co_await std::move(persisting);
        d->report(Impl::Profile);
    }
}

QCoro::Task<> FirebaseAuth::sendEmailVerification()
{
    QCoro::Task<QString> getting = Impl::currentToken(d.get(), false);
    const QString token = co_await std::move(getting);
    QCoro::Task<QJsonObject> calling = Impl::call(d.get(), QStringLiteral("sendOobCode"),
        { { QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL") },
            { QStringLiteral("idToken"), token } });
    co_await std::move(calling);
}

// Proves the identity again by a full sign-in for the same account. As the uid stays the same,
// completeSignIn reports a token and profile change but no authentication change.
QCoro::Task<User> FirebaseAuth::reauthenticateWithEmailAndPassword(QString email, QString password)
{
    if (!d->user)
        throw FirebaseAuthException::noCurrentUser();
    const QString uid = d->user->uid;
    QCoro::Task<QJsonObject> calling = Impl::call(
        d.get(), QStringLiteral("signInWithPassword"), passwordCredentials(email, password));
    const QJsonObject answer = co_await std::move(calling);
    // Compared before completeSignIn, so valid credentials of another account cannot replace the
    // current session.
    if (text(answer, "localId") != uid)
        throw FirebaseAuthException(QStringLiteral("user-mismatch"),
            QStringLiteral(
                "The supplied credentials do not correspond to the previously signed in user."));
    refuseSecondFactorPending(answer);
    QCoro::Task<User> completing = Impl::completeSignIn(d.get(), answer);
    co_return co_await std::move(completing);
}

async::Stream<std::optional<User>> FirebaseAuth::authStateChanges() const
{
    return d->replaying(d->authState);
}
async::Stream<std::optional<User>> FirebaseAuth::idTokenChanges() const
{
    return d->replaying(d->idTokens);
}
async::Stream<std::optional<User>> FirebaseAuth::userChanges() const
{
    return d->replaying(d->users);
}

// The returned function may outlive the client, hence the QPointer. It yields an empty string when
// the client is gone or nobody is signed in, while a failed refresh still throws.
std::function<QCoro::Task<QString>()> FirebaseAuth::tokenProvider()
{
    QPointer<FirebaseAuth> owner(this);
    return [owner]() -> QCoro::Task<QString> {
        if (!owner || !owner->currentUser())
            co_return QString();
        QCoro::Task<QString> getting = owner->getIdToken(false);
        co_return co_await std::move(getting);
    };
}

} // namespace kestrane::firebase
