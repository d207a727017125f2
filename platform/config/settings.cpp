/*
 * Resolves a setting afresh on each call, so a changed override or environment variable counts
 * from the next lookup.
 */
#include "config/settings.h"

#include <QHash>
#include <QSettings>

namespace kestrane::config {
namespace {

QHash<QString, QString> &overrides()
{
    static QHash<QString, QString> map;
    return map;
}

QByteArray environmentName(const QString &key)
{
    QString name = QStringLiteral("KESTRANE_");
    for (const QChar c : key) {
        // A capital starts a new word unless an underscore is already there: "supportAddress"
        // gives KESTRANE_SUPPORT_ADDRESS, "a.B" gives KESTRANE_A_B, and "URL" gives
        // KESTRANE_U_R_L.
        if (c.isUpper() && !name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
        name += (c == QLatin1Char('.') || c == QLatin1Char('-')) ? QLatin1Char('_') : c.toUpper();
    }
    return name.toLatin1();
}

} // namespace

QString setting(const QString &key, const QString &defaultValue)
{
    if (const auto it = overrides().constFind(key); it != overrides().constEnd())
        return *it;
    const QByteArray env = environmentName(key);
    // A variable that is set but empty still wins and yields an empty string.
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    const QString file = qEnvironmentVariable("KESTRANE_CONFIG_FILE");
    if (!file.isEmpty()) {
        QSettings ini(file, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("config/") + key);
        // A key absent from the file gives an invalid value and falls through to the default.
        if (value.isValid())
            return value.toString();
    }
    return defaultValue;
}

void setOverride(const QString &key, const QString &value) { overrides().insert(key, value); }

void clearOverrides() { overrides().clear(); }

} // namespace kestrane::config
