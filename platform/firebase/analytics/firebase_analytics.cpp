/*
 * Holds one collection switch for the whole process and, while it is on, writes events to the
 * analytics logger as a name followed by compact JSON. Screen views go through logEvent, so the
 * same switch governs them.
 */
#include "firebase/analytics/firebase_analytics.h"

#include "firebase/core/firebase_loggers.h"
#include "logging/logger.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrane::firebase
{

FirebaseAnalytics &FirebaseAnalytics::instance()
{
    static FirebaseAnalytics analytics;
    return analytics;
}

void FirebaseAnalytics::setAnalyticsCollectionEnabled(bool enabled)
{
    // Only a real change is logged; setting the current value again stays silent.
    if (enabled != m_enabled)
        namedLogger(kAnalyticsLogger)
            .info(QStringLiteral("Analytics collection ")
                + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    m_enabled = enabled;
}

bool FirebaseAnalytics::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (!m_enabled)
        return false;
    // An event "open" with n = 1 is logged as: Event open {"n":1}
    namedLogger(kAnalyticsLogger)
        .info(QStringLiteral("Event ") + name + QLatin1Char(' ')
            + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(parameters))
                                    .toJson(QJsonDocument::Compact)));
    return true;
}

bool FirebaseAnalytics::logScreenView(const QString &screenName)
{
    return logEvent(
        QStringLiteral("screen_view"), { { QStringLiteral("screen_name"), screenName } });
}

} // namespace kestrane::firebase
