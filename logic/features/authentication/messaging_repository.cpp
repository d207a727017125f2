/*
 * Gives the application a narrower view of the messaging client, with the permission reduced to
 * yes or no.
 */
#include "repositories/messaging_repository.h"

namespace kestrane::repositories
{

MessagingRepository::MessagingRepository()
    : MessagingRepository(authentication::FirebaseMessagingClient::instance())
{
}

// Keeps a reference, so the client must outlive the repository.
MessagingRepository::MessagingRepository(authentication::IMessagingClient &client)
    : m_client(client)
{
}

QCoro::Task<bool> MessagingRepository::requestPermission()
{
    try {
        auto asking = m_client.requestPermission();
        const authentication::AuthorizationStatus status = co_await std::move(asking);
        // Provisional counts as granted; every other status gives false.
        co_return status == authentication::AuthorizationStatus::Authorized
            || status == authentication::AuthorizationStatus::Provisional;
    } catch (const std::exception &) {
        // A failed request looks like a refusal to the caller. getToken() has no such guard and
        // lets errors through.
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> MessagingRepository::getToken()
{
    auto getting = m_client.getToken();
    co_return co_await std::move(getting);
}

async::Stream<QString> MessagingRepository::onTokenRefresh()
{
    return m_client.onTokenRefresh();
}

} // namespace kestrane::repositories
