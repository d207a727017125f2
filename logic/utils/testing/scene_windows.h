#pragma once
// Screen tests show a piece of QML from the module in a window of the application's dark Material
// theme, keep the warnings the QML engine reports, find items by objectName and draw the window
// to a picture. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there as PNG files.

#include "utils/testing/stepped_animations.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace kestrane::test_support
{

class SceneWindows
{
public:
    // Which items a search by objectName takes.
    enum class Items { Visible, All };
    // What shoot() asks of the picture beyond being drawn.
    enum class Picture { NotEmpty, Any };

    // `settleFrames` frames of animation run before each picture.
    explicit SceneWindows(int settleFrames)
        : m_settleFrames(settleFrames)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors) {
                if (m_ignored && m_ignored(error))
                    continue;
                m_warnings.append(error.toString());
            }
        });
    }
    SceneWindows(const SceneWindows &) = delete;
    SceneWindows &operator=(const SceneWindows &) = delete;

    QQmlEngine &engine() { return m_engine; }
    // The warnings reported since the start, but those `ignored` answers true for.
    const QStringList &warnings() const { return m_warnings; }
    void ignoreWarnings(std::function<bool(const QQmlError &)> ignored)
    {
        m_ignored = std::move(ignored);
    }

    // A window of `size` holding `body` (QML that uses the module; the window's id is `window`),
    // created with the initial properties of the window's root and loaded as if from `url`.
    std::unique_ptr<QQuickWindow> show(const QSize &size, const QString &body,
        const QVariantMap &properties, const QUrl &url = QUrl(QStringLiteral("qrc:/test/Shot.qml")))
    {
        const QString qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane
ApplicationWindow {
    id: window
    width: %1; height: %2; visible: true
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.background: KestraneTheme.background
    Material.foreground: KestraneTheme.onSurface
    color: KestraneTheme.background
    %3
})")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(body);
        QQmlComponent component(&m_engine);
        component.setData(qml.toUtf8(), url);
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            delete object;
            return nullptr;
        }
        return std::unique_ptr<QQuickWindow>(window);
    }

    // Lets the animations run, draws the window, checks the picture and writes it as
    // `fileName`.png (`name` when no file name is given).
    void shoot(QQuickWindow &window, const QString &name, const QString &fileName = {},
        Picture picture = Picture::NotEmpty) const
    {
        SteppedAnimations::settle(m_settleFrames);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (picture == Picture::NotEmpty) {
            EXPECT_GT(differingSamples(image), 20) << name.toStdString() << " looks empty";
        }
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString path = dir + QLatin1Char('/') + (fileName.isEmpty() ? name : fileName)
                + QStringLiteral(".png");
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }

    // The first item named `name` under `root` in the visual tree (list delegates have no
    // QObject parent); with Items::Visible, hidden items and what they hold are passed over.
    static QQuickItem *find(QQuickItem *root, const QString &name, Items items = Items::Visible)
    {
        if (!root || (items == Items::Visible && !root->isVisible()))
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = find(child, name, items))
                return found;
        return nullptr;
    }

    // Every visible item named `name` under `root`, in the order of the visual tree.
    static QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> found;
        collect(root, name, found);
        return found;
    }

private:
    // Samples every seventh pixel of every seventh row: how many differ from the top-left one.
    static int differingSamples(const QImage &image)
    {
        const QRgb first = image.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                differing += image.pixel(x, y) != first;
        return differing;
    }

    static void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
    {
        if (!root || !root->isVisible())
            return;
        if (root->objectName() == name)
            out.append(root);
        for (QQuickItem *child : root->childItems())
            collect(child, name, out);
    }

    int m_settleFrames;
    // Before the engine: it may still report while it goes.
    QStringList m_warnings;
    std::function<bool(const QQmlError &)> m_ignored;
    QQmlEngine m_engine;
};

} // namespace kestrane::test_support
