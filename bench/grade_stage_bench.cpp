// The grade stage's cost per frame: the seeded log proxy of the demo clip A001C001 (640 x 360)
// playing in a window of its size, drawn plainly and through the grade stage (its CDL and 33-point
// LUT as seeded), in the same run. The time of an iteration is the render thread's work on a
// frame that shows a new video frame, from the start of its synchronisation to its swap.
// "added_kb" is the resident memory that switching the stage on added; "textures_kb" what its
// textures hold by their sizes (the layer of the window's size and the packed LUT).
//
// Needs the local stack and a display that draws shaders:
//   scripts/local-cloud --exec xvfb-run -a -s "-screen 0 1280x800x24" build/bench/grade_stage_bench

#include "bench_main.h"
#include "features/browser/testing/seeded_clip.h"
#include "features/browser/thumbnail_cache.h"
#include "features/colourlab/color_correction.h"
#include "features/colourlab/lut_library.h"
#include "features/player/media_player_controller.h"
#include "pager_bench_support.h"
#include "resident_memory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVector3D>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <optional>

using namespace kestrane;
using namespace std::chrono_literals;
using bench_support::until;

namespace
{

QVector3D vector(const colourlab::RGB &rgb)
{
    return QVector3D(float(rgb.r), float(rgb.g), float(rgb.b));
}

// Members are destroyed from last to first, so the window goes before the engine its QML objects
// run in. The controller and sink are plain pointers into the window's objects and are valid only
// while it lives. QML gets just the LUT's id and size, so the stage holds the LUT itself.
struct Stage {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    player::MediaPlayerController *controller = nullptr;
    QVideoSink *sink = nullptr;
    std::shared_ptr<const colourlab::GradeLut> lut;
};

// Opens the window with the layer still off and leaves the looping clip playing. Null means that
// the QML did not load or that the proxy was not initialised within 15 s; the reason is then on
// stderr.
std::unique_ptr<Stage> openStage(
    const QUrl &proxy, const colourlab::CDL &cdl, std::shared_ptr<const colourlab::GradeLut> lut)
{
    auto s = std::make_unique<Stage>();
    s->lut = std::move(lut);
    s->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&s->engine);
    component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtMultimedia
import Kestrane
Window {
    id: window
    width: 640; height: 360; visible: true; color: "black"
    property bool graded: false
    property string lutId
    property int lutSize
    property vector3d slope
    property vector3d offset
    property vector3d power
    property real saturation
    property alias controller: player
    property alias output: output
    MediaPlayerController { id: player; videoOutput: output; looping: true }
    VideoOutput {
        id: output
        anchors.fill: parent
        layer.enabled: window.graded
        layer.effect: GradeStage {
            lutId: window.lutId
            size: window.lutSize
            slope: window.slope
            offset: window.offset
            power: window.power
            saturation: window.saturation
        }
    }
}
)"),
        QUrl(QStringLiteral("qrc:/bench/Grade.qml")));
    s->window.reset(qobject_cast<QQuickWindow *>(component.create()));
    if (!s->window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    QQuickWindow &w = *s->window;
    // The grade is set while graded is still false, so the effect finds its LUT and CDL values in
    // place when the layer is first switched on.
    w.setProperty("lutId", s->lut->imageId());
    w.setProperty("lutSize", s->lut->size());
    w.setProperty("slope", vector(cdl.slope));
    w.setProperty("offset", vector(cdl.offset));
    w.setProperty("power", vector(cdl.power));
    w.setProperty("saturation", cdl.saturation);
    s->controller = qobject_cast<player::MediaPlayerController *>(
        w.property("controller").value<QObject *>());
    s->sink = w.property("output").value<QObject *>()->property("videoSink").value<QVideoSink *>();
    s->controller->setSource(proxy);
    s->controller->initialise();
    if (!until([&] { return s->controller->value().initialised; }, 15s)) {
        std::fprintf(stderr, "the proxy does not load: %s\n",
            qPrintable(s->controller->value().errorDescription));
        return nullptr;
    }
    s->controller->play();
    return s;
}

// A benchmark function receives only its State, so the stage reaches it through this pointer. main
// owns the stage and sets the pointer before running the benchmarks.
Stage *g_stage = nullptr;

// Measures plain drawing for argument 0 and graded drawing for 1. Three handlers pass a frame
// along: the sink raises newFrame, the next synchronisation takes it and notes the start, and the
// following swap writes the duration to took. The loop asks for a sample by setting took back to
// 0.
void frameTime(benchmark::State &state)
{
    Stage &s = *g_stage;
    const bool graded = state.range(0) != 0;
    const long before = bench::statusKb("VmRSS");
    s.window->setProperty("graded", graded);
    QElapsedTimer clock;
    clock.start();
    // Set from the decoding and render threads.
    std::atomic<bool> newFrame { false };
    std::atomic<bool> counting { false };
    std::atomic<qint64> syncStart { 0 };
    std::atomic<qint64> took { 0 };
    // A direct connection runs the handler in the thread that emits the signal. A queued call
    // would wait for the receiver's event loop, and that wait would end up in the times.
    const auto frames = QObject::connect(
        s.sink, &QVideoSink::videoFrameChanged, s.sink, [&] { newFrame = true; },
        Qt::DirectConnection);
    const auto syncs = QObject::connect(
        s.window.get(), &QQuickWindow::beforeSynchronizing, s.window.get(),
        [&] {
            // exchange() stands first so that the flag is cleared even while a result waits to be
            // read. Otherwise an old video frame could make a later redraw with nothing new count
            // as a new frame.
            if (newFrame.exchange(false) && took.load() == 0) {
                counting = true;
                syncStart = clock.nsecsElapsed();
            }
        },
        Qt::DirectConnection);
    const auto swaps = QObject::connect(
        s.window.get(), &QQuickWindow::frameSwapped, s.window.get(),
        [&] {
            if (counting.exchange(false))
                took = clock.nsecsElapsed() - syncStart.load();
        },
        Qt::DirectConnection);
    // The first frames with the stage make its textures and pipeline.
    until([] { return false; }, 500ms);
    const long added = bench::statusKb("VmRSS") - before;
    double worst = 0;
    for (auto _ : state) {
        // This also discards the sample left by the warm-up, so the making of textures and
        // pipeline stays out of the times.
        took = 0;
        if (!until([&] { return took.load() != 0; }, 5s)) {
            state.SkipWithError("no new frame was drawn within 5 s");
            break;
        }
        // took is in nanoseconds, the iteration time in seconds and worst in milliseconds:
        // 4,200,000 ns gives 0.0042 s and 4.2 ms.
        const double seconds = double(took.load()) / 1e9;
        worst = std::max(worst, seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    QObject::disconnect(frames);
    QObject::disconnect(syncs);
    QObject::disconnect(swaps);
    state.counters["worst_ms"] = worst;
    if (graded) {
        state.counters["added_kb"] = double(added);
        // The layer takes four bytes a pixel: 640 x 360 x 4 is 921,600 bytes, or 900 KiB, to which
        // the LUT's bytes are added.
        state.counters["textures_kb"]
            = double(qint64(s.window->width()) * s.window->height() * 4 + s.lut->imageBytes())
            / 1024.0;
    }
    s.window->setProperty("graded", false);
}
// Manual time reports the render work alone; wall time would mostly show the wait for the clip's
// next frame.
BENCHMARK(frameTime)->ArgName("graded")->Arg(0)->Arg(1)->UseManualTime()->Iterations(kestrane::bench::iterations(150))->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (test_support::stackSetting("FIRESTORE_EMULATOR_HOST").isEmpty()) {
        std::fprintf(stderr, "no local stack: run it under scripts/local-cloud --exec\n");
        return 1;
    }
    const QVariantMap clip = test_support::seededClip(QStringLiteral("A001C001"));
    const QUrl log(clip.value(QStringLiteral("log")).toString());
    const colourlab::ColorCorrection grade = colourlab::ColorCorrection::fromJson(
        clip.value(QStringLiteral("lastUpdatedColorCorrection")).toMap());
    QTemporaryDir folder;
    // The library's fetch function refers to this cache, and the cache is given the temporary
    // folder. Locals are destroyed in reverse order, so each must stay declared before its user.
    browser::ThumbnailCache files(
        browser::ThumbnailCache::Options { folder.path(), 8 * 1024 * 1024, {} });
    colourlab::LutLibrary luts([&files](QString address) { return files.fetch(address); });
    std::optional<colourlab::LutLibrary::Result> loaded;
    QObject context;
    luts.load(grade.lutURL, &context, [&](const colourlab::LutLibrary::Result &r) { loaded = r; });
    // loaded stays empty when no answer came within 5 s, while an answer without a LUT brings its
    // own error text. Both end here and differ only in the message.
    if (!until([&] { return loaded.has_value(); }, 5s) || !loaded->lut) {
        std::fprintf(stderr, "the seeded LUT does not load: %s\n",
            loaded ? qPrintable(loaded->error) : "no answer");
        return 1;
    }
    std::unique_ptr<Stage> stage = openStage(log, grade.cdl, loaded->lut);
    if (!stage)
        return 1;
    g_stage = stage.get();
    return bench::runBenchmarks();
}
