// The player's controls: one position tick (poll and the display's text) and one repaint of the
// progress bar with 200 speech blocks. Run with QT_QPA_PLATFORM=offscreen.

#include "async/clock.h"
#include "bench_main.h"
#include "features/player/kestrane_controls.h"
#include "features/player/testing/fake_video_controller.h"
#include "features/player/video_progress_bar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;
using namespace kestrane;

namespace
{

// Both benchmarks show this one state: halfway through an hour (1800 s of 3600 s) with 200 s
// buffered ahead, so that played, buffered and empty stretches all occur.
player::VideoValue clipValue()
{
    player::VideoValue value;
    value.initialised = true;
    value.playing = true;
    value.duration = 3600s;
    value.position = 1800s;
    value.buffered = { { 0s, 2000s } };
    return value;
}

// Blocks of 7.75 s with gaps of 9.25 s, one every 17 s: the first runs from 1.5 to 9.25, the
// second starts at 18.5. The last of 200 ends at 3392.25, still inside the 3600 s of clipValue().
QList<std::pair<double, double>> speechBlocks(int count)
{
    QList<std::pair<double, double>> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append({ i * 17.0 + 1.5, i * 17.0 + 9.25 });
    return blocks;
}

void positionTick(benchmark::State &state)
{
    // The clock and the controller are declared before the controls, which are given their
    // addresses, and so are destroyed after them.
    async::FakeClock clock;
    test_support::FakeVideoController controller;
    controller.set(clipValue());
    player::KestraneControls controls(&clock);
    controls.setFrameRate(25);
    controls.setTimeCode(state.range(0) ? QStringLiteral("10:00:00:00") : QString());
    controls.setSpeechSegments(speechBlocks(200));
    controls.setController(&controller);
    QString text;
    for (auto _ : state) {
        controls.restartHideTimer();
        // One frame at the 25 frames per second set above: 1000 / 25 = 40 ms.
        clock.advance(40ms);
        text = controls.positionText();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(positionTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void progressBarRepaint(benchmark::State &state)
{
    test_support::FakeVideoController controller;
    controller.set(clipValue());
    player::KestraneVideoProgressBar bar;
    bar.setController(&controller);
    bar.setSpeechSegments(speechBlocks(static_cast<int>(state.range(0))));
    bar.setWidth(1200);
    bar.setHeight(48);
    QImage image(1200, 48, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The image is reused, so its allocation is not timed; without the fill each pass would
        // blend over the last one's picture. The fill and the painter's setup are part of the
        // measured time.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        bar.paint(&painter);
    }
}
BENCHMARK(progressBarRepaint)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QGuiApplication>(argc, argv);
}
