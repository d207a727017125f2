// Runs GoogleTest cases inside a Qt application object, so that code under test may use the
// event loop, timers and QObjects. The platform is the offscreen one, but for the cases that
// ctest runs on a display of their own (KESTRANE_TEST_ON_DISPLAY, see kestrane_add_gtest).
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace
{

// The avatar service of the local stack the tests run against (its env file's line), if any.
QByteArray stackAvatarService()
{
    QFile env(qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV"));
    if (env.fileName().isEmpty() || !env.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArrayLiteral("KESTRANE_AVATAR_SERVICE_URL=");
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("KESTRANE_TEST_ON_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // Tests reach no host but this machine: avatar pictures come from the local stack's
    // kestrane-cloud, or, without a stack, from a loopback port where nothing listens.
    if (!qEnvironmentVariableIsSet("KESTRANE_AVATAR_SERVICE_URL")) {
        const QByteArray stack = stackAvatarService();
        qputenv("KESTRANE_AVATAR_SERVICE_URL",
            stack.isEmpty() ? QByteArrayLiteral("http://127.0.0.1:9/avatar/") : stack);
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
