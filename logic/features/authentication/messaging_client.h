#pragma once
// The messaging client as the session and the app verification use it: permission, the device's
// push token and its refreshes, and the messages received in the foreground.
// FirebaseMessagingClient passes these on to the default app's messaging client.

#include "async/stream.h"
#include "firebase/messaging/firebase_messaging.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kestrane::authentication
{

using firebase::AuthorizationStatus;
using firebase::RemoteMessage;

class IMessagingClient
{
public:
    virtual ~IMessagingClient() = default;
    virtual QCoro::Task<AuthorizationStatus> requestPermission() = 0;
    // The device's push token; none when the device has no push service.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // The token of the Apple push service (the relay's token on the desktop).
    virtual QCoro::Task<std::optional<QString>> getAPNSToken() = 0;
    virtual async::Stream<QString> onTokenRefresh() = 0;
    // Messages received while the application runs in the foreground.
    virtual async::Stream<RemoteMessage> onMessage() = 0;
};

class FirebaseMessagingClient : public IMessagingClient
{
public:
    // messaging null: the default app's client.
    explicit FirebaseMessagingClient(firebase::FirebaseMessaging *messaging = nullptr);

    // The client over the default app's messaging, made on first use.
    static FirebaseMessagingClient &instance();

    QCoro::Task<AuthorizationStatus> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<std::optional<QString>> getAPNSToken() override;
    async::Stream<QString> onTokenRefresh() override;
    async::Stream<RemoteMessage> onMessage() override;

private:
    firebase::FirebaseMessaging &messaging();
    firebase::FirebaseMessaging *m_messaging;
};

} // namespace kestrane::authentication
