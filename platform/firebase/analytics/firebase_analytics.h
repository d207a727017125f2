#pragma once
// Analytics with a collection switch: while collection is on, events are logged (logger
// "Analytics"); while it is off they are dropped. Screen reports come from phone builds only.

#include <QString>
#include <QVariantMap>

namespace kestrane::firebase
{

class FirebaseAnalytics
{
public:
    static FirebaseAnalytics &instance();

    void setAnalyticsCollectionEnabled(bool enabled);
    bool isAnalyticsCollectionEnabled() const { return m_enabled; }

    // Returns whether the event was taken.
    bool logEvent(const QString &name, const QVariantMap &parameters = {});
    bool logScreenView(const QString &screenName);

private:
    bool m_enabled = false;
};

} // namespace kestrane::firebase
