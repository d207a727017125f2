// The objects that Screens hands QML and that the C++ side owns outlive the script engine that
// took them: the engine's garbage collector and its destruction leave them alone. The screens'
// navigation between pages.

#include "app/screens.h"

#include "app/routes.h"
#include "features/browser/zen_mode.h"
#include "features/users/users_page_model.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrane;

namespace
{

// Asks screens for its zen mode from a script, collects the garbage and destroys the engine.
QPointer<QObject> zenModeThroughAnEngine(app::Screens &screens)
{
    QPointer<QObject> handed;
    {
        QQmlEngine engine;
        QQmlEngine::setObjectOwnership(&screens, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("screens"), engine.newQObject(&screens));
        const QJSValue zen = engine.evaluate(QStringLiteral("screens.zenMode()"));
        EXPECT_FALSE(zen.isError()) << zen.toString().toStdString();
        handed = zen.toQObject();
        engine.evaluate(QStringLiteral("screens = null"));
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return handed;
}

TEST(ScreensOwnership, TheZenModeOutlivesTheEngineThatTookIt)
{
    // Lent by the composition root, which holds it without a QObject parent.
    {
        auto lent = std::make_unique<browser::ZenMode>();
        const QPointer<browser::ZenMode> watch(lent.get());
        app::Screens::Services services;
        services.zenMode = [&lent]() -> browser::ZenMode & { return *lent; };
        app::Screens screens(std::move(services));
        const QPointer<QObject> handed = zenModeThroughAnEngine(screens);
        EXPECT_EQ(handed.data(), lent.get());
        EXPECT_TRUE(watch) << "the engine deleted the lent zen mode";
        if (!watch)
            (void)lent.release(); // already deleted: not again
        else
            lent->enable(); // still usable
    }
    // The screens' own, made while nothing lends one.
    {
        app::Screens screens;
        const QPointer<QObject> handed = zenModeThroughAnEngine(screens);
        EXPECT_EQ(handed.data(), screens.zenModeService());
        EXPECT_TRUE(handed);
    }
}

// "+" on the users page in the settings pushes the invitation over the settings: the location
// and the page below (with its users panel) stay, and the dialog's end pops back to them.
TEST(ScreensNavigation, TheInvitationReturnsToTheUsersPanel)
{
    router::Router::Options options;
    options.routes = app::Routes::table({});
    options.errorBuilder = &app::Routes::errorPage;
    options.initialLocation = QStringLiteral("/settings");
    router::Router router(std::move(options));
    app::Screens::Services services;
    services.router = &router;
    app::Screens screens(std::move(services));
    const std::vector<router::Page> below = router.pages();
    ASSERT_EQ(below.size(), 2u); // home, settings

    QObject panel;
    users::UsersPageModel *users = screens.usersPage(&panel, nullptr);
    ASSERT_NE(users, nullptr);
    users->invite();
    EXPECT_EQ(router.location(), QStringLiteral("/settings"));
    ASSERT_EQ(router.pages().size(), 3u);
    EXPECT_EQ(router.pages()[1].component, below[1].component);
    const router::Page &dialog = router.pages().back();
    EXPECT_EQ(dialog.component,
        QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/features/users/InviteUserDialog.qml")));
    EXPECT_EQ(dialog.properties.value(QStringLiteral("pushed")), QVariant(true));
    EXPECT_EQ(dialog.properties.value(QStringLiteral("external")), QVariant(false));

    // SEND or close: the dialog pops itself.
    screens.popPage(QStringLiteral("new-member"));
    EXPECT_EQ(router.location(), QStringLiteral("/settings"));
    ASSERT_EQ(router.pages().size(), 2u);
    EXPECT_EQ(router.pages()[1].component, below[1].component);
}

} // namespace
