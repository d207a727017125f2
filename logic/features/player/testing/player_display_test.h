#pragma once
// Fixtures of the player's cases in real windows (app_display_itests, under Xvfb).
//
//   class MyItest : public test_support::PlayerDisplayTest { ... };   // the media backend only
//   class MyItest : public test_support::PlayerWindowTest { ... };    // and the windows' engine

#include "async/clock.h"
#include "utils/testing/stepped_animations.h"

#include <QList>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace kestrane::test_support
{

// Makes engine find the QML module Kestrane and keep every warning it gives in warnings.
inline void keepQmlWarnings(QQmlEngine &engine, QStringList &warnings)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlEngine::warnings, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            warnings.append(error.toString());
    });
}

// The media backend the program chooses before its application object (GStreamer's fails
// here); the backend is chosen when the first player is made.
class PlayerDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { qputenv("QT_MEDIA_BACKEND", "ffmpeg"); }
};

// The player's windows as the pages show them: Qt Quick's animations stepped by the test, the
// fake clock as the default one, an engine that finds the QML module and keeps its warnings.
class PlayerWindowTest : public PlayerDisplayTest
{
protected:
    static void SetUpTestSuite()
    {
        PlayerDisplayTest::SetUpTestSuite();
        SteppedAnimations::install(SteppedAnimations::Renderer::SoftwareWhenOffscreen);
    }
    static void TearDownTestSuite() { SteppedAnimations::uninstall(); }

    PlayerWindowTest() { keepQmlWarnings(engine, warnings); }

    async::FakeClock clock;
    async::ScopedDefaultClock useClock { clock };
    QStringList warnings;
    QQmlEngine engine;
};

} // namespace kestrane::test_support
