// Runs GoogleTest cases inside a Qt application object, so that code under test may use the
// event loop, timers and QObjects. The platform is the offscreen one, but for the cases that
// ctest runs on a display of their own (KESTRANE_TEST_ON_DISPLAY, see kestrane_add_gtest).
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("KESTRANE_TEST_ON_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // Tests reach no host but this machine: avatar pictures come from a loopback port where
    // nothing listens.
    if (!qEnvironmentVariableIsSet("KESTRANE_AVATAR_SERVICE_URL"))
        qputenv("KESTRANE_AVATAR_SERVICE_URL", QByteArrayLiteral("http://127.0.0.1:9/avatar/"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
