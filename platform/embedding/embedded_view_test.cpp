#include "embedding/embedded_view.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using kestrane::embedding::EmbeddedView;

namespace
{
bool hasLaunchScreen(QQuickWindow &window)
{
    for (QQuickItem *item : window.contentItem()->childItems())
        if (item->objectName() == QStringLiteral("launchScreen"))
            return true;
    return false;
}

QUrl writeQml(const QTemporaryDir &dir, const char *text)
{
    const QString path = dir.filePath(QStringLiteral("Root.qml"));
    std::ofstream(path.toStdString()) << text;
    return QUrl::fromLocalFile(path);
}
} // namespace

// The entry point runs after the host has registered its plugins, and the launch screen hides the
// root item until the logic releases the first frame. The first-frame step has run when the root
// is made, before the event loop turns: what it makes is in the window's first exposure.
TEST(EmbeddedView, RunsEntryAfterPluginsAndHoldsFirstFrame)
{
    QTemporaryDir dir;
    const QUrl root = writeQml(dir, "import QtQuick\nItem { objectName: \"root\" }");
    QStringList pluginsSeenByEntry;
    bool postFrameRan = false;
    bool ranWithTheRoot = false;
    EmbeddedView view([&](EmbeddedView &v) {
        pluginsSeenByEntry = v.pluginRegistry().pluginNames();
        // Still loading on the loader thread when the root is made from it.
        v.preloadComponents({ root });
        v.deferFirstFrame();
        v.addPostFrameCallback([&] { postFrameRan = v.rootItem() != nullptr; });
        v.setRootComponent(root);
        ranWithTheRoot = postFrameRan;
    });
    QQuickWindow window;
    window.resize(300, 200);
    view.attachTo(&window);
    view.pluginRegistry().registrarForPlugin(QStringLiteral("first"));

    QSignalSpy finished(&view, &EmbeddedView::entryPointFinished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(pluginsSeenByEntry, QStringList { QStringLiteral("first") });
    ASSERT_NE(view.rootItem(), nullptr);
    EXPECT_EQ(view.rootItem()->width(), 300);
    EXPECT_FALSE(view.rootItem()->isVisible());
    EXPECT_TRUE(hasLaunchScreen(window));

    EXPECT_TRUE(ranWithTheRoot);
    view.allowFirstFrame();
    EXPECT_TRUE(view.rootItem()->isVisible());
    EXPECT_FALSE(hasLaunchScreen(window));
}

// An asynchronous Loader of the logic's pages is made between the window's frames: not while its
// page is made, and then without anybody waiting for it.
TEST(EmbeddedView, MakesAsynchronousItemsBetweenFrames)
{
    QTemporaryDir dir;
    const QUrl root = writeQml(dir, "import QtQuick\n"
                                    "Item { Loader { objectName: \"loader\"; asynchronous: true;"
                                    " sourceComponent: Item { objectName: \"late\" } } }");
    bool madeAtOnce = true;
    EmbeddedView view([&](EmbeddedView &v) {
        QQuickItem *item = v.setRootComponent(root);
        auto *loader = item->findChild<QObject *>(QStringLiteral("loader"));
        madeAtOnce = loader->property("item").value<QObject *>() != nullptr;
    });
    QQuickWindow window;
    window.resize(300, 200);
    window.show();
    view.attachTo(&window);
    QSignalSpy finished(&view, &EmbeddedView::entryPointFinished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_FALSE(madeAtOnce);
    EXPECT_EQ(view.engine().incubationController(), window.incubationController());
    auto *loader = view.rootItem()->findChild<QObject *>(QStringLiteral("loader"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return loader->property("item").value<QObject *>() != nullptr; }, 5000));
}

// Also when the broken component was preloaded: its loading on the loader thread neither takes
// the error away nor makes a half-loaded root.
TEST(EmbeddedView, BrokenRootComponentIsAnError)
{
    QTemporaryDir dir;
    const QUrl root = writeQml(dir, "import QtQuick\nItem { notAProperty: 1 }");
    std::string error;
    EmbeddedView view([&](EmbeddedView &v) {
        v.preloadComponents({ root });
        try {
            v.setRootComponent(root);
        } catch (const std::exception &e) {
            error = e.what();
        }
    });
    QQuickWindow window;
    view.attachTo(&window);
    QSignalSpy finished(&view, &EmbeddedView::entryPointFinished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_NE(error.find("notAProperty"), std::string::npos) << error;
    EXPECT_EQ(view.rootItem(), nullptr);
}
