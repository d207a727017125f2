// The options every cloud client of the application takes: the per-platform record with its
// settings, as the default cloud app receives it.
#include "firebase_options.h"

#include "config/settings.h"

#include <gtest/gtest.h>

namespace kestrane
{
namespace
{

class CloudOptions : public ::testing::Test
{
protected:
    void TearDown() override { config::clearOverrides(); }
};

TEST_F(CloudOptions, TheDesktopRecordReachesTheCloudAppWithItsSettings)
{
    config::setOverride(QStringLiteral("firebase.projectId"), QStringLiteral("dailies-test"));
    config::setOverride(QStringLiteral("firebase.apple.apiKey"), QStringLiteral("key-1"));
    config::setOverride(QStringLiteral("bundleIdentifier"), QStringLiteral("com.example.desk"));

    const firebase::FirebaseOptions o
        = cloudOptions(DefaultFirebaseOptions::forPlatform(app::TargetPlatform::MacOS),
            app::TargetPlatform::MacOS);
    EXPECT_EQ(o.projectId, QStringLiteral("dailies-test"));
    EXPECT_EQ(o.apiKey, QStringLiteral("key-1"));
    // The database and the bucket follow the project that is set.
    EXPECT_EQ(o.storageBucket, QStringLiteral("dailies-test.appspot.com"));
    EXPECT_EQ(o.databaseUrl, QStringLiteral("https://dailies-test.firebaseio.com"));
    // The identity service learns the desktop application's bundle.
    EXPECT_EQ(o.macosBundleId, QStringLiteral("com.example.desk"));
    EXPECT_EQ(o.iosBundleId, QStringLiteral("com.example.desk"));
}

TEST_F(CloudOptions, ABucketThatIsSetStaysAsItIs)
{
    config::setOverride(QStringLiteral("firebase.storageBucket"), QStringLiteral("media-bucket"));
    const firebase::FirebaseOptions o
        = cloudOptions(DefaultFirebaseOptions::forPlatform(app::TargetPlatform::MacOS),
            app::TargetPlatform::MacOS);
    EXPECT_EQ(o.storageBucket, QStringLiteral("media-bucket"));
    EXPECT_EQ(o.projectId, QStringLiteral("kestrane-dailies"));
}

} // namespace
} // namespace kestrane
