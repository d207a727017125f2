#pragma once
// The options of the cloud project, one record per platform. Every value is a setting; the
// defaults name the deployment's project.

#include "app/target_platform.h"
#include "firebase/core/app_options.h"

#include <QString>

namespace kestrane
{

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString databaseURL;
    QString storageBucket;
    QString androidClientId;
    QString iosClientId;
    QString iosBundleId;
};

class DefaultFirebaseOptions
{
public:
    // The options of the running platform. Throws std::logic_error ("unsupported operation") for
    // platforms without options.
    static FirebaseOptions currentPlatform();
    static FirebaseOptions forPlatform(app::TargetPlatform platform);
};

// The options as the cloud clients take them, for the default cloud app that every client of the
// running application uses. On macOS the record's bundle identifier is the desktop application's.
firebase::FirebaseOptions cloudOptions(
    const FirebaseOptions &options, app::TargetPlatform platform);

} // namespace kestrane
