// The objects that Screens hands QML and that the C++ side owns outlive the script engine that
// took them: the engine's garbage collector and its destruction leave them alone.

#include "app/screens.h"

#include "features/browser/zen_mode.h"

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

} // namespace
