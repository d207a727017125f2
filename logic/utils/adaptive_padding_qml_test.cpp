// The QML components over the paddings, loaded from the module "Kestrane".
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Every test gets its own fixture and so its own engine, and loads its QML from a text in memory.
class AdaptivePaddingQmlTest : public ::testing::Test
{
protected:
    AdaptivePaddingQmlTest() { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    std::unique_ptr<QObject> load(const char *qml)
    {
        QQmlComponent component(&engine);
        // The address only serves as the base for relative lookups and in error messages; the
        // content comes from the text.
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Padding.qml")));
        std::unique_ptr<QObject> object(component.create());
        // A fatal assertion cannot be used in a function that returns a value, so callers check
        // the returned pointer themselves.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    // Outlives the loaded objects, which are locals of the test bodies.
    QQmlEngine engine;
};

// Where the item stands in its window.
QRectF sceneRect(const QQuickItem &item)
{
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

TEST_F(AdaptivePaddingQmlTest, PadsByTheWindowWidth)
{
    auto window = load(R"(
import QtQuick
import Kestrane
Window {
    width: 700; height: 300
    AdaptivePadding {
        objectName: "padding"
        width: 700; height: 300
        Item { objectName: "content"; anchors.fill: parent }
    }
})");
    ASSERT_TRUE(window);
    auto *content = window->findChild<QQuickItem *>(QStringLiteral("content"));
    ASSERT_TRUE(content);
    // v = 700 / 70 = 10: 10 at each side, 5 on top and nothing at the bottom.
    EXPECT_EQ(sceneRect(*content), QRectF(10, 5, 680, 295));

    auto *padding = window->findChild<QQuickItem *>(QStringLiteral("padding"));
    ASSERT_TRUE(padding);
    window->setProperty("width", 2800);
    // The item's width is a number of its own, not bound to the window, so both are changed.
    padding->setWidth(2800);
    // 2800 / 70 = 40 is capped at 24, and the top is half of that.
    EXPECT_EQ(sceneRect(*content), QRectF(24, 12, 2800 - 48, 288));

    padding->setProperty("topPadding", 0);
    padding->setProperty("leftPadding", 3);
    // The set left padding of 3 and the untouched right padding of 24 take 27 from the width.
    EXPECT_EQ(sceneRect(*content), QRectF(3, 0, 2800 - 27, 300));
}

// The padding follows the full width of 1400, not the 900 of the box, and is applied inside the
// box.
TEST_F(AdaptivePaddingQmlTest, SingleColumnIsCentredAndLimited)
{
    auto window = load(R"(
import QtQuick
import Kestrane
Window {
    width: 1400; height: 300
    SingleColumnLayout {
        width: 1400; height: 300
        maxWidth: 900
        Item { objectName: "content"; anchors.fill: parent }
    }
})");
    ASSERT_TRUE(window);
    auto *content = window->findChild<QQuickItem *>(QStringLiteral("content"));
    ASSERT_TRUE(content);
    // v = 1400 / 70 = 20; the 900-wide box starts at 250.
    EXPECT_EQ(sceneRect(*content), QRectF(270, 10, 860, 290));
}

} // namespace
