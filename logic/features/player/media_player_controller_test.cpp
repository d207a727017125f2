// The controller over Qt Multimedia's ffmpeg backend with a short clip made by ffmpeg: it loads,
// reports the duration, seeks within the clip and loops by itself at the end; and the players
// of a pager's pool, handed from controller to controller.

#include "features/player/media_player_controller.h"
#include "features/player/player_pool.h"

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
        ASSERT_TRUE(dir.isValid());
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        encode(clip, seconds);
    }
    void encode(const QString &path, int seconds)
    {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        QProcess process;
        process.start(ffmpeg,
            { QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=duration=%1:size=160x90:rate=25").arg(seconds),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path });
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

    // Paused: on the start of the frame that holds the time (25 frames per second).
    controller.seekTo(500ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentPosition() == 480ms; }, 5000))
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
    // To the very end, looping: the clip stays paused on its last frame and seeks on from there.
    controller.setLooping(true);
    controller.seekTo(5s);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(sink.videoFrame().startTime() / 1000 - 2960) < 40; }, 5000))
        << sink.videoFrame().startTime();
    EXPECT_EQ(controller.currentPosition(), 2960ms);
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

// The pager's players: a controller leases one from the pool when it loads and gives it back
// when it ends or its output goes; the next controller switches that player's source.
class PlayerPoolTest : public MediaPlayerControllerTest
{
protected:
    void SetUp() override
    {
        make(1);
        if (IsSkipped() || HasFatalFailure())
            return;
        short1 = clip;
        clip = dir.filePath(QStringLiteral("long.mp4"));
        encode(clip, 2);
    }
    static bool frameNear(const QVideoSink &sink, qint64 ms)
    {
        const QVideoFrame frame = sink.videoFrame();
        return frame.isValid() && std::abs(frame.startTime() / 1000 - ms) < 40;
    }
    // Lets the queued work of this turn run.
    static void turn() { QCoreApplication::processEvents(); }

    QString short1;
};

TEST_F(PlayerPoolTest, TheNextControllerSwitchesTheSourceOfThePlayerTheLastOneGaveBack)
{
    PlayerPool pool(2);
    QVideoSink sink;
    auto first = std::make_unique<MediaPlayerController>();
    first->setPool(&pool);
    first->setVideoOutput(&sink);
    first->setSource(QUrl::fromLocalFile(short1));
    EXPECT_FALSE(first->hasPlayer()) << "no player before it loads";
    first->initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->value().initialised; }, 10000));
    EXPECT_EQ(pool.leasedCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->frameShown(); }, 10000));
    first.reset();
    EXPECT_EQ(pool.leasedCount(), 0);
    EXPECT_EQ(pool.idleCount(), 1);

    QVideoSink next;
    MediaPlayerController second;
    second.setPool(&pool);
    second.setVideoOutput(&next);
    second.setSource(QUrl::fromLocalFile(clip));
    second.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.value().initialised; }, 10000));
    EXPECT_NEAR(static_cast<double>(second.value().duration.count()), 2000.0, 100.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.frameShown(); }, 10000));
    EXPECT_TRUE(next.videoFrame().isValid());
    EXPECT_EQ(pool.madeCount(), 1) << "the player was reused";
}

TEST_F(PlayerPoolTest, AClipWhoseOutputGoesGivesItsPlayerBackAndTakesUpWhereItWas)
{
    PlayerPool pool(2);
    MediaPlayerController controller;
    controller.setPool(&pool);
    auto sink = std::make_unique<QVideoSink>();
    controller.setVideoOutput(sink.get());
    controller.setSource(QUrl::fromLocalFile(clip));
    controller.initialise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.value().initialised; }, 10000));
    controller.seekTo(1200ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameNear(*sink, 1200); }, 5000));

    // Another output within the same turn keeps the player.
    auto other = std::make_unique<QVideoSink>();
    controller.setVideoOutput(other.get());
    sink.reset();
    turn();
    EXPECT_TRUE(controller.hasPlayer());
    EXPECT_EQ(pool.madeCount(), 1);

    // The page goes: the player goes back to the pool at the next turn.
    other.reset();
    EXPECT_TRUE(controller.hasPlayer());
    turn();
    EXPECT_FALSE(controller.hasPlayer());
    EXPECT_FALSE(controller.frameShown());
    EXPECT_EQ(pool.idleCount(), 1);
    EXPECT_EQ(controller.currentPosition(), 1200ms);
    EXPECT_FALSE(controller.value().playing);

    // Back on screen: paused where it was, in the new output.
    QVideoSink again;
    controller.setVideoOutput(&again);
    EXPECT_TRUE(controller.hasPlayer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameNear(again, 1200); }, 10000))
        << again.videoFrame().startTime();
    EXPECT_TRUE(controller.frameShown());
    EXPECT_FALSE(controller.value().playing);
    EXPECT_EQ(controller.currentPosition(), 1200ms);
    EXPECT_EQ(pool.madeCount(), 1);

    // Played while it had no player: it plays once it has one again.
    controller.setVideoOutput(nullptr);
    turn();
    ASSERT_FALSE(controller.hasPlayer());
    controller.play();
    EXPECT_TRUE(controller.hasPlayer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.value().playing; }, 10000));
    EXPECT_GE(controller.currentPosition(), 1200ms);
}

TEST_F(PlayerPoolTest, PlayersBeyondTheIdleLimitAreDestroyed)
{
    PlayerPool pool(1);
    std::vector<std::unique_ptr<MediaPlayerController>> controllers;
    for (int i = 0; i < 3; ++i) {
        controllers.push_back(std::make_unique<MediaPlayerController>());
        controllers.back()->setPool(&pool);
        controllers.back()->setSource(QUrl::fromLocalFile(short1));
        controllers.back()->initialise();
    }
    EXPECT_EQ(pool.madeCount(), 3);
    EXPECT_EQ(pool.leasedCount(), 3);
    controllers.clear();
    EXPECT_EQ(pool.leasedCount(), 0);
    EXPECT_EQ(pool.idleCount(), 1);
}

} // namespace
} // namespace kestrane::player
