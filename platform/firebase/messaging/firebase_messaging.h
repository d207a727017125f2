#pragma once
// Messaging: permission, the device's push token and its refreshes, and the stream of messages
// received while the application runs.
//
// The desktop has no platform push service; the device registers with a push relay (the
// setting "pushRelayHost", host:port, environment KESTRANE_PUSH_RELAY_HOST; kestrane-cloud
// serves one) and fetches its messages with a long poll while the application runs. Without a
// relay the permission is denied and there is no token. The token is kept in an owner-only file
// so that it stays the same across restarts; when the relay no longer knows it, the device
// registers again and the new token is reported on onTokenRefresh.
//
//   FirebaseMessaging &messaging = FirebaseMessaging::instance();
//   auto sub = messaging.onMessage().listen([](const RemoteMessage &m) { ... });
//   std::optional<QString> token = co_await messaging.getToken();   // starts receiving

#include "async/clock.h"
#include "async/stream.h"
#include "firebase/core/firebase_app.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::firebase
{

struct RemoteNotification {
    QString title;
    QString body;
    bool operator==(const RemoteNotification &) const = default;
};

struct RemoteMessage {
    QString messageId;
    QMap<QString, QString> data;
    std::optional<RemoteNotification> notification;
    QDateTime sentTime;
};

enum class AuthorizationStatus { Authorized, Denied, NotDetermined, Provisional };

struct MessagingOptions {
    // host:port of the relay (plain HTTP on the loopback), or empty for none.
    QString relayHost;
    // Where the token is kept; empty keeps it in memory only.
    QString tokenFile;
    // How long one poll waits on the relay.
    int pollSeconds = 25;
    // Waits between attempts after a failure run on this clock; nullptr: the default clock.
    async::Clock *clock = nullptr;

    // The setting "pushRelayHost" and "<application-support folder>/messaging_token.json".
    static MessagingOptions defaults();
};

class FirebaseMessaging : public QObject
{
    Q_OBJECT
public:
    FirebaseMessaging(FirebaseApp &app, MessagingOptions options, QObject *parent = nullptr);
    ~FirebaseMessaging() override;

    static FirebaseMessaging &instance();

    // Authorized when a relay is configured, Denied otherwise.
    QCoro::Task<AuthorizationStatus> requestPermission();
    // The device's push token (registering it with the relay on first use) and from then on the
    // messages for it are received; nullopt without a relay or when the relay cannot be reached.
    QCoro::Task<std::optional<QString>> getToken();
    // On Apple platforms the push-service token; on the desktop the same as getToken().
    QCoro::Task<std::optional<QString>> getAPNSToken();
    // Forgets the token and stops receiving.
    QCoro::Task<> deleteToken();

    async::Stream<QString> onTokenRefresh() const;
    async::Stream<RemoteMessage> onMessage() const;
    bool isReceiving() const;

Q_SIGNALS:
    void tokenRefreshed(const QString &token);
    void messageReceived(const kestrane::firebase::RemoteMessage &message);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace kestrane::firebase
