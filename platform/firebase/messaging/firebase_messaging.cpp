/*
 * Registers the device with a push relay over HTTP, keeps the token in a file and fetches messages
 * by long polling. getToken() loads the stored token, registers it and starts receive(), a loop
 * that passes messages to deliver() and registers again when the relay no longer knows the device.
 * The coroutines hold the State by shared_ptr and can outlive the FirebaseMessaging object, so
 * they ask after each wait whether they are still wanted. The destructor and deleteToken() end
 * them through stopped, generation and the cancel token. Messages and renewed tokens go out both
 * as a stream and as a Qt signal.
 */
#include "firebase/messaging/firebase_messaging.h"

#include "config/settings.h"
#include "firebase/core/firebase_loggers.h"
#include "http/http_client.h"
#include "logging/logger.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

namespace kestrane::firebase
{
namespace
{

logging::Logger &firebaseMessagingLog()
{
    return namedLogger(kFirebaseMessagingLogger);
}

// Fires once when its timer runs out; awaited through its signal.
class Delay : public QObject
{
    Q_OBJECT
public:
Q_SIGNALS:
    void elapsed();
};

} // namespace

MessagingOptions MessagingOptions::defaults()
{
    MessagingOptions o;
    // An empty host turns push messages off: requestPermission() then answers Denied and
    // getToken() gives nothing.
    o.relayHost = config::setting(QStringLiteral("pushRelayHost"), QString()).trimmed();
    o.tokenFile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/messaging_token.json");
    return o;
}

struct FirebaseMessaging::State {
    // Becomes null when the client is destroyed, so a coroutine that is still running tests it
    // before emitting a signal.
    QPointer<FirebaseMessaging> owner;
    FirebaseApp &app;
    MessagingOptions options;
    std::optional<QString> token;
    // Says that the file need not be read any more, not that a token was found.
    bool tokenLoaded = false;
    bool receiving = false;
    bool stopped = false; // for good: the client went away
    int generation = 0; // deleteToken() ends the receiving of the generation before
    // The highest sequence number delivered for the current token. Each poll sends it, and it
    // returns to 0 when the token changes.
    qint64 after = 0;
    http::CancelToken cancel;
    async::StreamController<QString> refreshes;
    async::StreamController<RemoteMessage> messages;

    State(FirebaseMessaging *q, FirebaseApp &a, MessagingOptions o)
        : owner(q)
        , app(a)
        , options(std::move(o))
    {
    }

    async::Clock &clock() const { return options.clock ? *options.clock : async::defaultClock(); }

    QUrl url(const QString &path, const QUrlQuery &query = QUrlQuery()) const
    {
        QUrl u(QStringLiteral("http://") + options.relayHost);
        u.setPath(path);
        u.setQuery(query);
        return u;
    }

    void loadToken()
    {
        if (tokenLoaded)
            return;
        // Set before the early returns, so a missing or unreadable file is tried once and not at
        // each getToken().
        tokenLoaded = true;
        if (options.tokenFile.isEmpty())
            return;
        QFile file(options.tokenFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // Broken JSON, a missing key or a value that is not text all end as an empty text here,
        // which counts as no token.
        const QString stored = QJsonDocument::fromJson(file.readAll())
                                   .object()
                                   .value(QStringLiteral("token"))
                                   .toString();
        if (!stored.isEmpty())
            token = stored;
    }

    void saveToken()
    {
        if (options.tokenFile.isEmpty())
            return;
        // Without a token the file is removed; otherwise a deleted token would come back at the
        // next start.
        if (!token) {
            QFile::remove(options.tokenFile);
            return;
        }
        QDir().mkpath(QFileInfo(options.tokenFile).absolutePath());
        // QSaveFile writes to a temporary file and replaces the old one at commit(), so a failure
        // halfway leaves the previous token file whole.
        QSaveFile file(options.tokenFile);
        // Access is narrowed to the owner before the token is written. Returning from here without
        // commit() discards the temporary file.
        if (!file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            firebaseMessagingLog().warning(QStringLiteral("Cannot keep the push token: ") + file.errorString());
            return;
        }
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("token"), *token } })
                       .toJson(QJsonDocument::Compact));
        if (!file.commit())
            firebaseMessagingLog().warning(QStringLiteral("Cannot keep the push token: ") + file.errorString());
    }

    // Registers with the relay (keeping the token it already has when the relay still knows it).
    static QCoro::Task<std::optional<QString>> registerDevice(
        std::shared_ptr<State> self, bool keepToken)
    {
        // The body stays an empty object when there is no token or the old one is not to be kept;
        // the relay is then asked for a new one.
        QJsonObject body;
        if (keepToken && self->token)
            body.insert(QStringLiteral("token"), *self->token);
        http::HttpRequest request
            = http::HttpRequest::postJson(self->url(QStringLiteral("/push/v1/register")), body);
        request.timeout = std::chrono::seconds(30);
        request.cancelToken = self->cancel;
        http::HttpResponse response;
        try {
            QCoro::Task<http::HttpResponse> sending = self->app.http().send(std::move(request));
            response = co_await std::move(sending);
        } catch (const http::HttpError &e) {
            firebaseMessagingLog().warning(QStringLiteral("The push relay cannot be reached: ") + e.message());
            co_return std::nullopt;
        }
        // An answer that is not JSON or has no token text gives an empty text, which the next
        // check refuses even with status 200.
        const QString fresh = response.jsonObject()
                                  .value_or(QJsonObject())
                                  .value(QStringLiteral("token"))
                                  .toString();
        if (response.status != 200 || fresh.isEmpty()) {
            firebaseMessagingLog().warning(QStringLiteral("The push relay refused the registration (status %1)")
                              .arg(response.status));
            co_return std::nullopt;
        }
        // The client may have been destroyed while the request was under way; then nothing is
        // saved or announced.
        if (self->stopped)
            co_return std::nullopt;
        // An unset token compares as different from any text. A first token is thus saved but not
        // announced, the same token again does nothing, and a replaced one is saved and announced
        // as a refresh.
        const bool changed = self->token != fresh;
        const bool hadToken = self->token.has_value();
        self->token = fresh;
        if (changed) {
            // The count belongs to the old token. Kept, it could make receive() skip messages of
            // the new one that carry lower sequence numbers.
            self->after = 0;
            self->saveToken();
            if (hadToken) {
                firebaseMessagingLog().info(QStringLiteral("The push token was renewed"));
                self->refreshes.add(fresh);
                if (self->owner)
                    Q_EMIT self->owner->tokenRefreshed(fresh);
            }
        }
        co_return std::optional<QString>(fresh);
    }

    static QCoro::Task<> wait(std::shared_ptr<State> self, std::chrono::milliseconds delay)
    {
        // Lives in the coroutine frame, so raw stays valid until the signal has resumed the wait.
        // The timer handle is declared later and is therefore destroyed first.
        Delay delayObject;
        Delay *raw = &delayObject;
        async::TimerHandle timer
            = self->clock().singleShot(delay, [raw] { Q_EMIT raw->elapsed(); });
        co_await qCoro(raw, &Delay::elapsed);
    }

    void deliver(const QJsonObject &m)
    {
        RemoteMessage message;
        message.messageId = m.value(QStringLiteral("messageId")).toString();
        const QJsonObject data = m.value(QStringLiteral("data")).toObject();
        // Data values are passed on as texts; a number or an object here becomes an empty text.
        for (auto it = data.begin(); it != data.end(); ++it)
            message.data.insert(it.key(), it.value().toString());
        // Presence decides: without the key the notification stays unset, while an empty object
        // gives a notification with empty title and body.
        if (m.contains(QStringLiteral("notification"))) {
            const QJsonObject n = m.value(QStringLiteral("notification")).toObject();
            message.notification = RemoteNotification { n.value(QStringLiteral("title")).toString(),
                n.value(QStringLiteral("body")).toString() };
        }
        // The time is expected as a text of milliseconds since 1970; a missing or numeric value
        // reads as 0, the start of 1970 in UTC.
        message.sentTime = QDateTime::fromMSecsSinceEpoch(
            m.value(QStringLiteral("sentTime")).toString().toLongLong(), Qt::UTC);
        messages.add(message);
        if (owner)
            Q_EMIT owner->messageReceived(message);
    }

    // Fetches messages until stopped; after a failure it waits (1 s, doubling up to 60 s).
    static QCoro::Task<> receive(std::shared_ptr<State> self, int generation)
    {
        // With repeated failures the waits are 1, 2, 4, 8, 16, 32 and then 60 seconds, since 64 is
        // cut to the limit.
        std::chrono::milliseconds backoff(1000);
        // Has to be asked after each co_await, because the client can be destroyed or
        // deleteToken() called while the loop is suspended.
        auto ended = [&] { return self->stopped || self->generation != generation; };
        while (!ended() && self->token) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("token"), *self->token);
            query.addQueryItem(QStringLiteral("after"), QString::number(self->after));
            query.addQueryItem(QStringLiteral("wait"), QString::number(self->options.pollSeconds));
            http::HttpRequest request
                = http::HttpRequest::get(self->url(QStringLiteral("/push/v1/poll"), query));
            // The relay is asked to hold the request for up to pollSeconds; the extra 15 seconds
            // let its answer arrive before the local limit strikes. With pollSeconds 50 the limit
            // is 65.
            request.timeout = std::chrono::seconds(self->options.pollSeconds + 15);
            request.cancelToken = self->cancel;
            bool failed = false;
            http::HttpResponse response;
            try {
                QCoro::Task<http::HttpResponse> sending = self->app.http().send(std::move(request));
                response = co_await std::move(sending);
            } catch (const http::HttpError &e) {
                // An error after the end is expected, since ending the loop cancels its request;
                // it is not worth a warning.
                if (ended())
                    break;
                firebaseMessagingLog().warning(QStringLiteral("Fetching push messages failed: ") + e.message());
                failed = true;
            }
            if (ended())
                break;
            if (!failed && response.status == 404) {
                // The relay forgot this device: register again for a new token.
                QCoro::Task<std::optional<QString>> registering = registerDevice(self, false);
                // The old token is kept when this fails, so after the backoff the next poll gets
                // 404 again and registration is retried. On success the loop polls at once with
                // the new token.
                const std::optional<QString> fresh = co_await std::move(registering);
                failed = !fresh;
            } else if (!failed && response.status == 200) {
                const QJsonObject body = response.jsonObject().value_or(QJsonObject());
                for (const QJsonValue &m : body.value(QStringLiteral("messages")).toArray()) {
                    const qint64 sequence
                        = m.toObject().value(QStringLiteral("sequence")).toString().toLongLong();
                    // Drops repeats: with after at 7, a batch of 6, 7 and 8 delivers just 8. A
                    // message without a sequence reads as 0 and is dropped too.
                    if (sequence <= self->after)
                        continue;
                    // Advanced before delivery: a listener may call deleteToken(), which sets
                    // after to 0, and assigning it later would undo that.
                    self->after = sequence;
                    self->deliver(m.toObject());
                    // A listener may have ended the receiving; the rest of the batch is then not
                    // delivered.
                    if (ended())
                        break;
                }
                // Any answer with status 200 ends a run of failures, even one without messages.
                backoff = std::chrono::milliseconds(1000);
            } else if (!failed) {
                firebaseMessagingLog().warning(
                    QStringLiteral("The push relay answered with status %1").arg(response.status));
                failed = true;
            }
            if (failed && !ended()) {
                QCoro::Task<> waiting = wait(self, backoff);
                co_await std::move(waiting);
                backoff = std::min(backoff * 2, std::chrono::milliseconds(60000));
            }
        }
        // After deleteToken() the flag may already belong to a newer loop. An old loop that
        // cleared it would let startReceiving() start a second one beside it.
        if (self->generation == generation)
            self->receiving = false;
    }

    void startReceiving(const std::shared_ptr<State> &self)
    {
        if (receiving || stopped || !token)
            return;
        // Set before the loop starts, because a QCoro task runs at once up to its first suspension
        // and may clear the flag itself.
        receiving = true;
        // The task object is dropped on purpose: the coroutine runs on without it, and its own
        // shared_ptr keeps the State alive.
        static_cast<void>(receive(self, generation));
    }
};

FirebaseMessaging::FirebaseMessaging(FirebaseApp &app, MessagingOptions options, QObject *parent)
    : QObject(parent)
    , d(std::make_shared<State>(this, app, std::move(options)))
{
    app.markUsed();
}

FirebaseMessaging::~FirebaseMessaging()
{
    // Set before the cancel, so a coroutine woken by it already finds itself stopped. The
    // destructor does not wait for the coroutines.
    d->stopped = true;
    d->cancel.cancel();
}

FirebaseMessaging &FirebaseMessaging::instance()
{
    // Allocated and never deleted, so its destructor does not run during shutdown, when other
    // static objects may already be gone.
    static FirebaseMessaging *messaging
        = new FirebaseMessaging(FirebaseApp::defaultApp(), MessagingOptions::defaults());
    return *messaging;
}

QCoro::Task<AuthorizationStatus> FirebaseMessaging::requestPermission()
{
    co_return d->options.relayHost.isEmpty() ? AuthorizationStatus::Denied
                                             : AuthorizationStatus::Authorized;
}

QCoro::Task<std::optional<QString>> FirebaseMessaging::getToken()
{
    // The coroutine keeps its own reference, because the client may be destroyed while it waits
    // for the relay.
    std::shared_ptr<State> self = d;
    if (self->options.relayHost.isEmpty())
        co_return std::nullopt;
    self->loadToken();
    // While messages are being received the known token is returned without asking the relay.
    // Otherwise a stored token is registered again first, and if that fails the caller gets
    // nothing, though the stored token is kept.
    if (!self->receiving) {
        QCoro::Task<std::optional<QString>> registering = State::registerDevice(self, true);
        const std::optional<QString> token = co_await std::move(registering);
        if (!token)
            co_return std::nullopt;
        // Calls that overlap may each register, but startReceiving() ignores the later ones, so
        // one loop runs.
        self->startReceiving(self);
    }
    co_return std::optional<QString>(self->token);
}

QCoro::Task<std::optional<QString>> FirebaseMessaging::getAPNSToken()
{
    // Gives the relay's token, with the same effects as getToken(): it may register the device and
    // start the receiving.
    QCoro::Task<std::optional<QString>> getting = getToken();
    co_return co_await std::move(getting);
}

QCoro::Task<> FirebaseMessaging::deleteToken()
{
    // The receiving ends; a later getToken() registers anew.
    ++d->generation;
    // The generation has been raised by now, so a loop woken by the cancel sees that it is
    // outdated.
    d->cancel.cancel();
    // Requests take a copy of this member, so a new token is needed; with the cancelled one a
    // later getToken() could not send anything.
    d->cancel = http::CancelToken();
    d->receiving = false;
    d->token.reset();
    d->tokenLoaded = true;
    d->after = 0;
    // The token is already unset, so this removes the file. The relay is not told; the deletion is
    // local.
    d->saveToken();
    co_return;
}

async::Stream<QString> FirebaseMessaging::onTokenRefresh() const
{
    return d->refreshes.stream();
}
async::Stream<RemoteMessage> FirebaseMessaging::onMessage() const
{
    return d->messages.stream();
}
bool FirebaseMessaging::isReceiving() const
{
    // Stays true while the loop waits after a failure, so it does not mean that the relay can be
    // reached.
    return d->receiving;
}

} // namespace kestrane::firebase

#include "firebase_messaging.moc"
