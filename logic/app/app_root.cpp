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

Screens *AppRoot::screens()
{
    return m_screens ? m_screens.data() : &m_unwired;
}

void AppRoot::setScreens(Screens *screens)
{
    if (screens == m_screens)
        return;
    m_screens = screens;
    Q_EMIT screensChanged();
}

int AppRoot::topPadding() const
{
    return isMacOS() ? 22 : 0;
}

} // namespace kestrane::app
