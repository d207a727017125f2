// The controller over Qt Multimedia's ffmpeg backend with a short clip made by ffmpeg: it loads,
// reports the duration, seeks within the clip and loops by itself at the end.

#include "features/player/media_player_controller.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;

class MediaPlayerControllerTest : public ::testing::Test
{
protected:
    // A clip of `seconds` at 25 frames per second.
    void make(int seconds)
    {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(dir.isValid());
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess process;
        process.start(ffmpeg,
            { QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=duration=%1:size=160x90:rate=25").arg(seconds),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip });
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    void SetUp() override { make(1); }

    QTemporaryDir dir;
    QString clip;
};

TEST_F(MediaPlayerControllerTest, LoadsSeeksAndLoopsAtTheEnd)
{
    MediaPlayerController controller;
    QVideoSink sink;
    controller.setVideoOutput(&sink);
    controller.setSource(QUrl::fromLocalFile(clip));
    EXPECT_FALSE(controller.value().initialised);
    controller.initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.value().initialised; }, 10000));
    EXPECT_NEAR(static_cast<double>(controller.value().duration.count()), 1000.0, 100.0);

    controller.seekTo(500ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentPosition() == 500ms; }, 5000))
        << controller.currentPosition().count();
    controller.seekTo(-5s); // kept within the clip
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentPosition() == 0ms; }, 5000))
        << controller.currentPosition().count();

    controller.setLooping(true);
    int ends = 0;
    qint64 last = 0;
    QObject::connect(&controller, &VideoController::changed, [&] {
        const qint64 now = controller.currentPosition().count();
        if (now + 300 < last)
            ++ends;
        last = now;
    });
    controller.play();
    // Back to the start after the end, and still playing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends >= 1; }, 10000));
    EXPECT_TRUE(controller.value().playing);
    controller.pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.value().playing; }, 5000));
}

TEST_F(MediaPlayerControllerTest, PausedSeeksShowTheirFramesAlsoAfterOneNearTheEnd)
{
    make(3);
    MediaPlayerController controller;
    QVideoSink sink;
    controller.setVideoOutput(&sink);
    controller.setSource(QUrl::fromLocalFile(clip));
    controller.initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.value().initialised; }, 10000));
    bool everPlaying = false;
    QObject::connect(&controller, &VideoController::changed,
        [&] { everPlaying = everPlaying || controller.value().playing; });
    // Near the end first: the backend reads to the end of the file; then back and forth.
    for (const qint64 at : { 2400, 1000, 200, 2960, 40, 1680 }) {
        SCOPED_TRACE(at);
        controller.seekTo(Milliseconds(at));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QVideoFrame frame = sink.videoFrame();
                return frame.isValid() && std::abs(frame.startTime() / 1000 - at) < 40;
            },
            5000))
            << sink.videoFrame().startTime();
        EXPECT_EQ(controller.currentPosition(), Milliseconds(at));
    }
    // To the very end, looping: the clip stays paused at its end (the backend shows no frame
    // there) and seeks on from there.
    controller.setLooping(true);
    controller.seekTo(5s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.currentPosition() == 3s; }, 5000))
        << controller.currentPosition().count();
    controller.seekTo(1000ms);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(sink.videoFrame().startTime() / 1000 - 1000) < 40; }, 5000))
        << sink.videoFrame().startTime();
    EXPECT_EQ(controller.currentPosition(), 1000ms);
    EXPECT_FALSE(controller.value().playing);
    EXPECT_FALSE(everPlaying) << "a paused seek passed through playing";
}

TEST_F(MediaPlayerControllerTest, AMissingFileReportsAnError)
{
    MediaPlayerController controller;
    controller.setSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.mp4"))));
    controller.initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.value().hasError(); }, 10000));
    EXPECT_FALSE(controller.value().initialised);
}

} // namespace
} // namespace kestrane::player
