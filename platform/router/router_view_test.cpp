/*
 * Tests the view against a real router and real QML pages. The fixture writes one small QML file
 * per route into a temporary folder, puts a 400 by 300 view into a window and starts the router at
 * the splash page. The tests then send the router to a location and read the result from the view:
 * labels, opacity, position, size and focus. No test waits for real time: it sets the animation's
 * clock by hand, or calls finishTransition before it looks at the settled state.
 */
#include "router/router_view.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace kestrane::router;

namespace
{

struct Fixture {
    QTemporaryDir dir;
    QQmlEngine engine;
    QQuickWindow window;
    RouterView *view = nullptr;
    // Declared last and so destroyed first; the view holds it only through a QPointer, which then
    // turns null.
    std::unique_ptr<Router> router;

    // A page that says what it saw of its place when it was completed.
    QUrl page(const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".qml"));
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the engine reads it.
        std::ofstream(path.toStdString())
            << "import QtQuick\nItem { property string label: \"" << name
            << "\"; property string extra\n"
               "  Item { objectName: \"field\" }\n"
               "  property size completedSize; property bool completedInWindow\n"
               "  Component.onCompleted: { completedSize = Qt.size(width, height);"
               " completedInWindow = Window.window !== null }\n}\n";
        return QUrl::fromLocalFile(path);
    }

    Route route(const char *path, const char *name, Transition t, std::vector<Route> children = {})
    {
        Route r;
        r.path = QString::fromLatin1(path);
        r.name = QString::fromLatin1(name);
        const QUrl url = page(name);
        // The builder runs after route() has returned, so it holds url and t by value. For /?x=1
        // extra becomes 1, which changes the page's initial properties.
        r.builder = [url, t](const RouterState &s) {
            Page p;
            p.component = url;
            p.transition = t;
            p.properties
                = { { QStringLiteral("extra"), s.location.queryValue(QStringLiteral("x")) } };
            return p;
        };
        r.routes = std::move(children);
        return r;
    }

    Fixture()
    {
        QQmlComponent holder(&engine);
        holder.setData("import QtQuick\nItem {}", QUrl());
        auto *root = qobject_cast<QQuickItem *>(holder.create());
        root->setParentItem(window.contentItem());
        view = new RouterView(root);
        view->setSize({ 400, 300 });
        // An item made with new has no QML context of its own; this one ties the view to the
        // engine.
        QQmlEngine::setContextForObject(view, engine.rootContext());

        Router::Options o;
        // projects is nested in home, so /projects gives a stack of two pages, home below
        // projects.
        o.routes = { route("/splash", "splash", { TransitionKind::None, 0 }),
            route("/", "home", { TransitionKind::Fade, 300 },
                { route("projects", "projects", { TransitionKind::SlideFromTop, 300 }) }),
            route("/login", "login", { TransitionKind::Fade, 300 }) };
        o.initialLocation = QStringLiteral("/splash");
        router = std::make_unique<Router>(o);
        // Comes after the size and the context are set, because the view creates the splash page
        // as soon as it has the router.
        view->setRouterObject(router.get());
    }

    QStringList labels() const
    {
        QStringList out;
        for (QQuickItem *item : view->pageItems())
            out << item->property("label").toString();
        return out;
    }
};

} // namespace

TEST(RouterView, ShowsStackWithTransitionsOfEachRoute)
{
    Fixture f;
    EXPECT_EQ(f.labels(), QStringList { QStringLiteral("splash") });
    EXPECT_FALSE(f.view->transitioning()); // no transition for the launch page

    f.router->go(QStringLiteral("/login"));
    EXPECT_EQ(f.labels(), QStringList { QStringLiteral("login") });
    ASSERT_TRUE(f.view->transitioning());
    EXPECT_EQ(f.view->lastTransition().kind, TransitionKind::Fade);
    EXPECT_EQ(f.view->animation().duration(), 300);
    // Halfway through the 300 ms; the bounds are loose, so the test does not depend on the easing
    // curve.
    f.view->animation().setCurrentTime(150);
    EXPECT_GT(f.view->currentPage()->opacity(), 0.0);
    EXPECT_LT(f.view->currentPage()->opacity(), 1.0);
    f.view->finishTransition();
    EXPECT_DOUBLE_EQ(f.view->currentPage()->opacity(), 1.0);

    f.router->go(QStringLiteral("/projects"));
    EXPECT_EQ(f.labels(), (QStringList { QStringLiteral("home"), QStringLiteral("projects") }));
    EXPECT_EQ(f.view->lastTransition().kind, TransitionKind::SlideFromTop);
    f.view->animation().setCurrentTime(0);
    EXPECT_DOUBLE_EQ(f.view->currentPage()->y(), -300.0); // one page height above its place
    f.view->finishTransition();
    EXPECT_DOUBLE_EQ(f.view->currentPage()->y(), 0.0);
    EXPECT_FALSE(f.view->pageItems()[0]->isVisible()); // covered page hidden when still
}

TEST(RouterView, PopKeepsTheBottomPageAndNewPropertiesMakeANewPage)
{
    Fixture f;
    f.router->go(QStringLiteral("/projects"));
    f.view->finishTransition();
    QQuickItem *home = f.view->pageItems()[0];

    f.router->go(QStringLiteral("/"));
    EXPECT_EQ(f.view->pageItems()[0], home); // the same page object, state kept
    // The popped page has left the list although its exit transition has not been ended yet.
    EXPECT_EQ(f.labels(), QStringList { QStringLiteral("home") });
    f.view->finishTransition();

    // The route is still home, but its initial properties differ, so the old item must not be
    // reused.
    f.router->go(QStringLiteral("/?x=1"));
    ASSERT_EQ(f.labels(), QStringList { QStringLiteral("home") });
    EXPECT_NE(f.view->pageItems()[0], home);
    EXPECT_EQ(f.view->currentPage()->property("extra").toString(), QStringLiteral("1"));
}

TEST(RouterView, APageIsInTheViewAtItsSizeWhenItCompletes)
{
    Fixture f;
    f.router->go(QStringLiteral("/projects"));
    f.view->finishTransition();
    for (QQuickItem *page : f.view->pageItems()) {
        const std::string label = page->property("label").toString().toStdString();
        EXPECT_EQ(page->property("completedSize").toSizeF(), QSizeF(400, 300)) << label;
        EXPECT_TRUE(page->property("completedInWindow").toBool()) << label;
    }
}

TEST(RouterView, KeysGoToThePageOnTopAndBackToWhatHeldThemWhenItIsShownAgain)
{
    Fixture f;
    f.window.show();
    f.router->go(QStringLiteral("/"));
    f.view->finishTransition();
    QQuickItem *home = f.view->currentPage();
    ASSERT_TRUE(home);
    EXPECT_EQ(f.window.activeFocusItem(), home) << "a page that takes no focus itself gets it";
    // The plain Item inside the page; once it has the focus, it is what must be remembered while
    // home is covered.
    auto *field = home->findChild<QQuickItem *>(QStringLiteral("field"));
    field->forceActiveFocus();

    f.router->go(QStringLiteral("/projects"));
    f.view->finishTransition();
    EXPECT_EQ(f.window.activeFocusItem(), f.view->currentPage());

    f.router->go(QStringLiteral("/"));
    f.view->finishTransition();
    EXPECT_EQ(f.window.activeFocusItem(), field);
}
