/*
 * Exercises the progress bar by three routes: direct calls to its tap and drag methods, mouse
 * events sent to a window, and the shapes and pixels it draws. The fixture joins the bar to a fake
 * controller whose recorded calls and seeks show what the bar asked of the player, and in which
 * order. Drags follow the sequence start, updates, end, and the pause and resume around them
 * depend on whether the clip played when the drag began. The shape tests need no bar, because
 * progressBarShapes works from a plain value and a size.
 */
#include "features/player/testing/fake_video_controller.h"
#include "features/player/video_progress_bar.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;
using test_support::FakeVideoController;

class ProgressBarTest : public ::testing::Test
{
protected:
    ProgressBarTest()
    {
        VideoValue value;
        value.initialised = true;
        // With a width of 500 the bar gives 5 pixels to each second, which is the scale behind the
        // expected seeks in the fixture's tests.
        value.duration = 100s;
        value.position = 20s;
        controller.set(value);
        bar.setController(&controller);
        bar.setWidth(500);
        bar.setHeight(48);
        QObject::connect(&bar, &KestraneVideoProgressBar::dragStarted, [this] { ++dragStarts; });
        QObject::connect(&bar, &KestraneVideoProgressBar::dragEnded, [this] { ++dragEnds; });
    }

    // Declared before the bar, so it is destroyed after it; the bar is given a pointer to this
    // controller.
    FakeVideoController controller;
    KestraneVideoProgressBar bar;
    int dragStarts = 0;
    int dragEnds = 0;
};

TEST_F(ProgressBarTest, ATapSeeksToTheFractionOfTheDuration)
{
    // 125 of 500 pixels is a quarter, so 25 s of 100 s; the other two taps check both ends.
    bar.tapDown(125);
    bar.tapDown(0);
    bar.tapDown(500);
    EXPECT_EQ(controller.seeks, (QList<Milliseconds> { 25s, 0s, 100s }));
}

TEST_F(ProgressBarTest, DraggingAPlayingClipPausesItForTheDrag)
{
    controller.play();
    // play() is itself recorded, so the list is emptied to leave only what the drag causes.
    controller.calls.clear();
    bar.dragStart();
    bar.dragUpdate(250);
    bar.dragUpdate(-40); // past the start
    bar.dragUpdate(900); // past the end
    bar.dragEnd();
    // The pause comes once, before the first seek. Positions outside the bar are held to its ends:
    // -40 seeks to 0 and 900 to 100000 ms.
    EXPECT_EQ(controller.calls,
        (QStringList { QStringLiteral("pause"), QStringLiteral("seek 50000"),
            QStringLiteral("seek 0"), QStringLiteral("seek 100000"), QStringLiteral("play") }));
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(ProgressBarTest, DraggingAPausedClipLeavesItPaused)
{
    bar.dragStart();
    bar.dragUpdate(100);
    bar.dragEnd();
    // The clip was not playing, so neither a pause nor a play surrounds the one seek: 100 of 500
    // pixels is 20 s.
    EXPECT_EQ(controller.calls, QStringList { QStringLiteral("seek 20000") });
}

TEST_F(ProgressBarTest, NotInitialisedTapsAndDragsDoNothingButTheDragEndIsReported)
{
    // A first drag on a playing clip, then the player loses its media: the second drag must not
    // resume playback that the first one remembered.
    controller.play();
    bar.dragStart();
    bar.dragEnd();
    controller.update([](VideoValue &v) {
        v.initialised = false;
        v.playing = false;
    });
    controller.calls.clear();
    bar.tapDown(100);
    bar.dragStart();
    bar.dragUpdate(200);
    bar.dragEnd();
    EXPECT_TRUE(controller.calls.isEmpty()) << controller.calls.join(u',').toStdString();
    // Only the first drag counts as started, while both ends are reported.
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(dragEnds, 2);
}

TEST_F(ProgressBarTest, MouseTapAndDragInAWindow)
{
    QQuickWindow window;
    window.resize(500, 48);
    bar.setParentItem(window.contentItem());
    window.show();
    // Mouse events need a window that is on screen, so the test stops here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controller.play();
    controller.calls.clear();

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(400, 24));
    EXPECT_EQ(controller.calls, QStringList { QStringLiteral("seek 80000") });

    controller.calls.clear();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 24));
    // Many small moves carry the pointer past the distance at which a press becomes a drag. How
    // many seeks that yields is left open, so only the first two and last two calls are checked.
    for (int x = 110; x <= 300; x += 10)
        QTest::mouseMove(&window, QPoint(x, 24));
    EXPECT_TRUE(bar.dragging());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, 24));
    EXPECT_FALSE(bar.dragging());
    ASSERT_GE(controller.calls.size(), 4);
    // The press seeks at once to 100 of 500 pixels, 20 s, and the pause follows only when the drag
    // is recognised.
    EXPECT_EQ(controller.calls.at(0), QStringLiteral("seek 20000"));
    EXPECT_EQ(controller.calls.at(1), QStringLiteral("pause"));
    EXPECT_EQ(controller.calls.at(controller.calls.size() - 2), QStringLiteral("seek 60000"));
    EXPECT_EQ(controller.calls.last(), QStringLiteral("play"));
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(dragEnds, 1);
    // The bar belongs to the fixture and outlives the local window, so it leaves the window's item
    // tree first.
    bar.setParentItem(nullptr);
}

TEST(ProgressBarShapes, DrawsTrackBufferedSpeechPlayedAndHandle)
{
    VideoValue value;
    value.initialised = true;
    value.duration = 100s;
    value.position = 40s;
    value.buffered = { { 0s, 60s } };
    const ProgressBarColours colours;
    const auto shapes = progressBarShapes(value, { { 10, 20 }, { 30, 50 } }, QSizeF(1000, 48));
    ASSERT_EQ(shapes.size(), 6);
    // At 1000 pixels for 100 s one second takes 10 pixels: 60 s buffered gives 600 and the
    // position of 40 s gives 400. The 12 pixel handle is centred there, so it begins at 394.
    EXPECT_EQ(shapes[0], (ProgressBarShape { QRectF(0, 24, 1000, 2), 4, colours.background }));
    EXPECT_EQ(shapes[1], (ProgressBarShape { QRectF(0, 24, 600, 2), 4, colours.buffered }));
    // A block turns white when the position reaches its end, not its start.
    EXPECT_EQ(shapes[2], (ProgressBarShape { QRectF(100, 22, 100, 6), 2, colours.played }));
    EXPECT_EQ(shapes[3], (ProgressBarShape { QRectF(300, 22, 200, 6), 2, colours.buffered }));
    EXPECT_EQ(shapes[4], (ProgressBarShape { QRectF(0, 24, 400, 2), 4, colours.played }));
    EXPECT_EQ(shapes[5], (ProgressBarShape { QRectF(394, 19, 12, 12), 6, colours.handle, true }));

    // The position now equals the block's end, which already counts as reached. Index 2 is the
    // first speech block, after the track and the buffered range.
    value.position = 50s;
    EXPECT_EQ(progressBarShapes(value, { { 30, 50 } }, QSizeF(1000, 48))[2].colour, colours.played);
}

TEST(ProgressBarShapes, OnlyTheTrackWhenNotInitialisedOrWithoutDuration)
{
    VideoValue value;
    value.position = 5s;
    value.buffered = { { 0s, 6s } };
    EXPECT_EQ(progressBarShapes(value, { { 1, 2 } }, QSizeF(1000, 48)).size(), 1);
    value.initialised = true; // but a duration of 0: nothing to place, no division by zero
    EXPECT_EQ(progressBarShapes(value, { { 1, 2 } }, QSizeF(1000, 48)).size(), 1);
}

TEST_F(ProgressBarTest, ShowsTheErrorTextInsteadOfTheTrack)
{
    EXPECT_TRUE(bar.errorText().isEmpty());
    controller.update([](VideoValue &v) { v.errorDescription = QStringLiteral("Could not open"); });
    EXPECT_EQ(bar.errorText(), QStringLiteral("Could not open"));
    QImage image(500, 48, QImage::Format_ARGB32_Premultiplied);
    // On a transparent image an alpha of 0 means nothing was painted; row 24 is where the track
    // would begin at this height.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bar.paint(&painter);
    painter.end();
    // Text, and no track at the track's place.
    EXPECT_EQ(qAlpha(image.pixel(2, 24)), 0);
}

} // namespace
} // namespace kestrane::player
