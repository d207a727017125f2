#pragma once
// Screen tests draw with the software renderer in the Material style, and move the time of Qt
// Quick's animations themselves: fades and transitions end without waiting.

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQuickTest/quicktest.h>

namespace kestrane::test_support
{

class SteppedAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }
    void step(int ms)
    {
        m_elapsed += ms;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

// One per test suite: install() in SetUpTestSuite, uninstall() in TearDownTestSuite.
class SteppedAnimations
{
public:
    enum class Renderer { Software, SoftwareWhenOffscreen };

    static void install(Renderer renderer = Renderer::Software)
    {
        if (renderer == Renderer::Software
            || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        if (!s_driver) {
            s_driver = new SteppedAnimationDriver;
            s_driver->install();
        }
    }
    static void uninstall()
    {
        if (!s_driver)
            return;
        s_driver->uninstall();
        delete s_driver;
        s_driver = nullptr;
    }
    // Runs `frames` frames of 16 ms, handling events before each; after each frame every shown
    // window lays out what it has to (views make their delegates then), however long the
    // window's next update takes to come on this machine.
    static void settle(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            QCoreApplication::processEvents();
            if (s_driver)
                s_driver->step(16);
            polishShownWindows();
        }
        QCoreApplication::processEvents();
        polishShownWindows();
    }
    // Waits, bounded, until no shown window has items waiting to be laid out.
    static void polishShownWindows()
    {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (quick && quick->isExposed() && QQuickTest::qIsPolishScheduled(quick))
                QQuickTest::qWaitForPolish(quick, 10000);
        }
    }

private:
    static inline SteppedAnimationDriver *s_driver = nullptr;
};

} // namespace kestrane::test_support
