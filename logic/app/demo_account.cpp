/*
 * Reads the three settings anew on each call and keeps nothing, passing a built-in default with
 * each key.
 */
#include "app/demo_account.h"

#include "config/settings.h"

namespace kestrane::app
{

DemoAccount demoAccount()
{
    return { config::setting(QStringLiteral("demo.email"), QStringLiteral("demo@kestrane.app")),
        config::setting(QStringLiteral("demo.password"), QStringLiteral("kestrane-demo")),
        config::setting(QStringLiteral("demo.userId"), QStringLiteral("kestrane-demo-user")) };
}

} // namespace kestrane::app
