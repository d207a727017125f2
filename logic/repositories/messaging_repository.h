#pragma once
// Notification permission and the device's push token, through the messaging client of the
// application's default cloud app.

#include "async/stream.h"
#include "features/authentication/messaging_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kestrane::repositories
{

class IMessagingRepository
{
public:
    virtual ~IMessagingRepository() = default;
    // True when the answered status is authorised or provisional; false for any other status and
    // when the request raises.
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    virtual async::Stream<QString> onTokenRefresh() = 0;
};

class MessagingRepository : public IMessagingRepository
{
public:
    MessagingRepository();
    explicit MessagingRepository(authentication::IMessagingClient &client);

    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    async::Stream<QString> onTokenRefresh() override;

private:
    authentication::IMessagingClient &m_client;
};

} // namespace kestrane::repositories
