#pragma once
// Notification permission and the device's push token.

#include "app/placeholder.h"

namespace kestrane::repositories
{

class IMessagingRepository
{
public:
    virtual ~IMessagingRepository() = default;
};

class MessagingRepository : public app::Placeholder, public IMessagingRepository
{
public:
    MessagingRepository()
        : app::Placeholder(QStringLiteral("MessagingRepository"))
    {
    }
};

} // namespace kestrane::repositories
