#pragma once
// The options of the cloud project and where its services are reached.

#include <QString>
#include <QUrl>

namespace kestrane::firebase
{

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString databaseUrl;
    QString storageBucket;
    QString androidClientId;
    QString iosClientId;
    // The bundle identifier of the application on Apple platforms; the desktop build's is the
    // phone build's followed by ".mac".
    QString iosBundleId;
    QString macosBundleId;

    // The options of this platform, from the settings "firebase.apiKey", "firebase.appId",
    // "firebase.messagingSenderId", "firebase.projectId" (default "demo-kestrane"),
    // "firebase.databaseUrl", "firebase.storageBucket" (default "<projectId>.appspot.com"),
    // "firebase.androidClientId", "firebase.iosClientId", "firebase.iosBundleId" (default
    // "com.kestrane.app") and "firebase.macosBundleId" (default the iOS one + ".mac").
    static FirebaseOptions currentPlatform();

    bool operator==(const FirebaseOptions &) const = default;
};

// A service's address: the emulator's when its variable names one, else the production host
// over TLS.
struct ServiceEndpoint {
    // "host:port" of an emulator, or empty.
    QString emulatorHost;
    // The production host, reached over HTTPS.
    QString productionHost;

    bool usesEmulator() const { return !emulatorHost.isEmpty(); }
    // http://emulatorHost/<emulatorPrefix><path> or https://productionHost<path>. path begins
    // with "/"; emulatorPrefix is the part the emulator puts before it (for example
    // "/identitytoolkit.googleapis.com").
    QUrl url(const QString &path, const QString &emulatorPrefix = QString()) const;

    // The emulator address in the environment variable `variable` (host:port; an address without
    // a port is taken as it stands); productionHost otherwise.
    static ServiceEndpoint fromEnvironment(const char *variable, QString productionHost);
};

} // namespace kestrane::firebase
