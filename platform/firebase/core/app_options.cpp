/*
 * Reads the cloud project's options from the settings, with defaults for a demo project, and
 * builds the web addresses of its services. An endpoint takes its emulator address from the
 * environment once, when it is made; url() then chooses between the emulator and the production
 * host on each call.
 */
#include "firebase/core/app_options.h"

#include "config/settings.h"

namespace kestrane::firebase
{

FirebaseOptions FirebaseOptions::currentPlatform()
{
    using config::setting;
    FirebaseOptions o;
    o.apiKey = setting(QStringLiteral("firebase.apiKey"), QStringLiteral("demo-api-key"));
    o.appId = setting(
        QStringLiteral("firebase.appId"), QStringLiteral("1:000000000000:ios:0000000000000000"));
    o.messagingSenderId
        = setting(QStringLiteral("firebase.messagingSenderId"), QStringLiteral("000000000000"));
    o.projectId = setting(QStringLiteral("firebase.projectId"), QStringLiteral("demo-kestrane"));
    o.databaseUrl = setting(QStringLiteral("firebase.databaseUrl"), QString());
    // The default builds on projectId, which must be read first: "demo-kestrane" gives
    // "demo-kestrane.appspot.com". The macOS identifier depends on iosBundleId in the same way.
    o.storageBucket = setting(
        QStringLiteral("firebase.storageBucket"), o.projectId + QStringLiteral(".appspot.com"));
    o.androidClientId = setting(QStringLiteral("firebase.androidClientId"), QString());
    o.iosClientId = setting(QStringLiteral("firebase.iosClientId"), QString());
    o.iosBundleId
        = setting(QStringLiteral("firebase.iosBundleId"), QStringLiteral("com.kestrane.app"));
    o.macosBundleId
        = setting(QStringLiteral("firebase.macosBundleId"), o.iosBundleId + QStringLiteral(".mac"));
    return o;
}

QUrl ServiceEndpoint::url(const QString &path, const QString &emulatorPrefix) const
{
    QUrl url;
    if (usesEmulator()) {
        url.setScheme(QStringLiteral("http"));
        // Splits at the last colon: "localhost:9099" gives host "localhost" and port 9099. Without
        // a colon the whole text is the host and no port is set.
        const int colon = emulatorHost.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            url.setHost(emulatorHost.left(colon));
            url.setPort(emulatorHost.mid(colon + 1).toInt());
        } else {
            url.setHost(emulatorHost);
        }
        url.setPath(emulatorPrefix + path);
    } else {
        url.setScheme(QStringLiteral("https"));
        url.setHost(productionHost);
        url.setPath(path);
    }
    return url;
}

ServiceEndpoint ServiceEndpoint::fromEnvironment(const char *variable, QString productionHost)
{
    ServiceEndpoint endpoint;
    // An unset or blank variable ends up empty, which usesEmulator() takes as a choice of
    // production.
    endpoint.emulatorHost = qEnvironmentVariable(variable).trimmed();
    endpoint.productionHost = std::move(productionHost);
    return endpoint;
}

} // namespace kestrane::firebase
