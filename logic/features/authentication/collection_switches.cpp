/*
 * Hands the two collection switches to the Crashlytics and Analytics instances. Both setters do
 * their work during the call itself; co_return only makes them tasks that callers can await.
 */
#include "features/authentication/collection_switches.h"

#include "firebase/analytics/firebase_analytics.h"
#include "firebase/crashlytics/firebase_crashlytics.h"

namespace kestrane::authentication
{

QCoro::Task<void> FirebaseCollectionSwitches::setCrashlyticsCollectionEnabled(bool enabled)
{
    firebase::FirebaseCrashlytics::instance().setCrashlyticsCollectionEnabled(enabled);
    co_return;
}

QCoro::Task<void> FirebaseCollectionSwitches::setAnalyticsCollectionEnabled(bool enabled)
{
    firebase::FirebaseAnalytics::instance().setAnalyticsCollectionEnabled(enabled);
    co_return;
}

} // namespace kestrane::authentication
