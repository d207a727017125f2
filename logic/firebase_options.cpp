/*
 * Builds the Firebase options for a platform and copies them into the client library's own
 * structure. Shared values come first, then those of the platform, many of them read from the
 * settings with a built-in fallback. Android, iOS and macOS get options; the other platforms end
 * in a std::logic_error, which currentPlatform() passes on to its caller.
 */
#include "firebase_options.h"

#include "config/settings.h"

#include <stdexcept>

namespace kestrane
{
namespace
{

QString s(const char *key, const char *fallback)
{
    return config::setting(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

FirebaseOptions common()
{
    FirebaseOptions o;
    o.messagingSenderId = s("firebase.messagingSenderId", "100000000001");
    o.projectId = s("firebase.projectId", "kestrane-dailies");
    // The database and the bucket follow the project unless they are set themselves.
    o.databaseURL = config::setting(QStringLiteral("firebase.databaseURL"),
        QStringLiteral("https://") + o.projectId + QStringLiteral(".firebaseio.com"));
    o.storageBucket = config::setting(
        QStringLiteral("firebase.storageBucket"), o.projectId + QStringLiteral(".appspot.com"));
    return o;
}

// The app id, iOS client id and bundle id are used as passed, without a look at the settings; a
// caller that wants them configurable replaces them afterwards.
FirebaseOptions apple(const char *appId, const char *iosClientId, const char *bundleId)
{
    FirebaseOptions o = common();
    o.apiKey = s("firebase.apple.apiKey", "kestrane-apple-api-key");
    o.appId = QString::fromLatin1(appId);
    o.androidClientId = s("firebase.androidClientId", "100000000001-android.apps.kestrane");
    o.iosClientId = QString::fromLatin1(iosClientId);
    o.iosBundleId = QString::fromLatin1(bundleId);
    return o;
}

} // namespace

FirebaseOptions DefaultFirebaseOptions::forPlatform(app::TargetPlatform platform)
{
    switch (platform) {
    case app::TargetPlatform::Android: {
        FirebaseOptions o = common();
        o.apiKey = s("firebase.android.apiKey", "kestrane-android-api-key");
        o.appId = s("firebase.android.appId", "1:100000000001:android:0000000000000001");
        return o;
    }
    case app::TargetPlatform::IOS:
        return apple("1:100000000001:ios:0000000000000002", "100000000001-ios.apps.kestrane",
            "io.brennholt.kestrane.ios");
    case app::TargetPlatform::MacOS: {
        FirebaseOptions o = apple("1:100000000001:ios:0000000000000003",
            "100000000001-macos.apps.kestrane", "io.brennholt.kestrane");
        // On macOS the settings may replace the app id and the bundle id; without them the values
        // given to apple() stay.
        o.appId = s("firebase.macos.appId", "1:100000000001:ios:0000000000000003");
        o.iosBundleId = config::setting(QStringLiteral("bundleIdentifier"), o.iosBundleId);
        return o;
    }
    case app::TargetPlatform::Windows:
        throw std::logic_error("DefaultFirebaseOptions have not been configured for windows - "
                               "you can reconfigure this by running the options generator again.");
    case app::TargetPlatform::Linux:
        throw std::logic_error("DefaultFirebaseOptions have not been configured for linux - "
                               "you can reconfigure this by running the options generator again.");
    // Leaves the switch for the general error below, which also catches a value outside the enum.
    // With no default label, compilers can warn when a new platform is not handled.
    case app::TargetPlatform::Web:
        break;
    }
    throw std::logic_error("DefaultFirebaseOptions are not supported for this platform.");
}

FirebaseOptions DefaultFirebaseOptions::currentPlatform()
{
    return forPlatform(app::currentPlatform());
}

firebase::FirebaseOptions cloudOptions(const FirebaseOptions &options, app::TargetPlatform platform)
{
    firebase::FirebaseOptions o;
    o.apiKey = options.apiKey;
    o.appId = options.appId;
    o.messagingSenderId = options.messagingSenderId;
    o.projectId = options.projectId;
    o.databaseUrl = options.databaseURL;
    o.storageBucket = options.storageBucket;
    o.androidClientId = options.androidClientId;
    o.iosClientId = options.iosClientId;
    o.iosBundleId = options.iosBundleId;
    // For macOS the iosBundleId field already holds the Mac application's id, so it is copied
    // unchanged. Elsewhere the suffix is added: "a.b" becomes "a.b.mac".
    o.macosBundleId = platform == app::TargetPlatform::MacOS
        ? options.iosBundleId
        : options.iosBundleId + QStringLiteral(".mac");
    return o;
}

} // namespace kestrane
