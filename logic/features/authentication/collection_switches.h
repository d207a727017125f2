#pragma once
// The collection switches of the crash reporter and of analytics, which the session sets from the
// signed-in user's record.

#include <QCoroTask>

namespace kestrane::authentication
{

class ICollectionSwitches
{
public:
    virtual ~ICollectionSwitches() = default;
    virtual QCoro::Task<void> setCrashlyticsCollectionEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> setAnalyticsCollectionEnabled(bool enabled) = 0;
};

// The switches of the default app's crash reporter and analytics.
class FirebaseCollectionSwitches : public ICollectionSwitches
{
public:
    QCoro::Task<void> setCrashlyticsCollectionEnabled(bool enabled) override;
    QCoro::Task<void> setAnalyticsCollectionEnabled(bool enabled) override;
};

} // namespace kestrane::authentication
