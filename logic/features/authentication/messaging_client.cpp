/*
 * Forwards messaging calls to a Firebase client that messaging() picks anew at each call.
 */
#include "features/authentication/messaging_client.h"

namespace kestrane::authentication
{

// The pointer is stored and not owned, so a client passed in must outlive this object.
FirebaseMessagingClient::FirebaseMessagingClient(firebase::FirebaseMessaging *messaging)
    : m_messaging(messaging)
{
}

FirebaseMessagingClient &FirebaseMessagingClient::instance()
{
    // Built with a null pointer, so it follows the default app's client.
    static FirebaseMessagingClient client;
    return client;
}

firebase::FirebaseMessaging &FirebaseMessagingClient::messaging()
{
    // Resolving the default here and not in the constructor lets this object be made before
    // Firebase messaging is first used.
    return m_messaging ? *m_messaging : firebase::FirebaseMessaging::instance();
}

QCoro::Task<AuthorizationStatus> FirebaseMessagingClient::requestPermission()
{
    auto t = messaging().requestPermission();
    co_return co_await std::move(t);
}

QCoro::Task<std::optional<QString>> FirebaseMessagingClient::getToken()
{
    auto t = messaging().getToken();
    co_return co_await std::move(t);
}

QCoro::Task<std::optional<QString>> FirebaseMessagingClient::getAPNSToken()
{
    auto t = messaging().getAPNSToken();
    co_return co_await std::move(t);
}

async::Stream<QString> FirebaseMessagingClient::onTokenRefresh()
{
    return messaging().onTokenRefresh();
}

async::Stream<RemoteMessage> FirebaseMessagingClient::onMessage()
{
    return messaging().onMessage();
}

} // namespace kestrane::authentication
