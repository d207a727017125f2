/*
 * Gives C++ and the QML engine the same AppRoot, a function-local static made at first use.
 */
#include "app/app_root.h"

#include "app/target_platform.h"

namespace kestrane::app
{

AppRoot &AppRoot::instance()
{
    static AppRoot root;
    return root;
}

AppRoot *AppRoot::create(QQmlEngine *, QJSEngine *)
{
    // Otherwise the engine could delete the static object when it goes down itself.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void AppRoot::setRouter(QObject *router)
{
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

int AppRoot::topPadding() const
{
    return isMacOS() ? 22 : 0;
}

} // namespace kestrane::app
