#pragma once
// A GoogleTest suite of screens drawn into windows: the ScreenSuite set-up
// (utils/testing/screen_fixture.h) around the suite, and for a suite of pages over a model, the
// windows that show them.

#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::test_support
{

template <ScreenSuite::Texts texts = ScreenSuite::Texts::english>
class ScreenTestOf : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ScreenSuite::setUp(texts); }
    static void TearDownTestSuite() { ScreenSuite::tearDown(); }
    static void settle() { ScreenSuite::settle(); }
};

// With the English texts.
using ScreenTest = ScreenTestOf<>;

// A suite of pages, each shown in a window over its model: the window's root has the property
// `pageModel`, which the page's QML reaches as `window.pageModel`.
template <ScreenSuite::Texts texts = ScreenSuite::Texts::english>
class PageScreenTestOf : public ScreenTestOf<texts>
{
protected:
    // A window of `size` holding `body` over the model, loaded as if from `url` (the name QML
    // warnings give) and settled; nullptr when the QML does not load.
    std::unique_ptr<QQuickWindow> showPage(
        const QSize &size, const QString &body, QObject *model, const QUrl &url)
    {
        auto window = scene.show(size, QStringLiteral("property QtObject pageModel\n") + body,
            { { QStringLiteral("pageModel"), QVariant::fromValue(model) } }, url);
        if (window)
            ScreenSuite::settle();
        return window;
    }
    // The visible items named `name` in the window.
    static QList<QQuickItem *> items(QQuickWindow &window, const QString &name)
    {
        return SceneWindows::findAll(window.contentItem(), name);
    }
    // A left click on the middle of the item, then the animations settle.
    static void click(QQuickWindow &window, QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        ScreenSuite::settle();
    }

    SceneWindows scene { 40 };
    const QStringList &warnings = scene.warnings();
};

using PageScreenTest = PageScreenTestOf<>;

} // namespace kestrane::test_support
