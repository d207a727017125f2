// From a seek while paused to the sought frame on the screen: the seeded proxy of the demo clip
// A001C001, played over HTTP from kestrane-cloud through the controller into a VideoOutput of a
// real window. The time of an iteration ends with the first frame swap after the scene took the
// sought frame; "decoded_ms" is the part until the frame reached the video sink.
//
// Needs the local stack and a display that draws video:
//   scripts/local-cloud --exec xvfb-run -a -s "-screen 0 1280x800x24" build/bench/player_seek_bench

#include "bench_main.h"
#include "features/player/media_player_controller.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

using namespace std::chrono_literals;
using namespace kestrane;

namespace
{

// The running local stack's own value comes first; the environment variable counts only when no
// stack is found.
QString setting(const char *key)
{
    if (const test_support::LocalStack *stack = test_support::LocalStack::find())
        return stack->value(QLatin1String(key));
    return qEnvironmentVariable(key);
}

// Reads the clip's document once and takes the proxy's address from its "h264" field. The emulator
// accepts the token "owner" as an administrator, so no account has to sign in.
QUrl demoProxy()
{
    firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
    fo.projectId = setting("KESTRANE_FIREBASE_PROJECT_ID");
    fo.emulatorHost = setting("FIRESTORE_EMULATOR_HOST");
    firebase::Firestore admin(fo, firebase::fixedToken(QStringLiteral("owner")));
    const firebase::DocumentSnapshot clip = test_support::runToEnd(
        admin.document(QStringLiteral("projects/kestrane-demo-project/clips/A001C001")).get());
    return QUrl(clip.data().value(QStringLiteral("h264")).toString());
}

// Runs the event loop until done() or the time runs out; false then.
template <typename F> bool waitFor(F done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        // Handles what is pending, for about 5 ms at most, and returns at once when nothing is:
        // the loop spins rather than sleeps, so a condition set by another thread is noticed
        // quickly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The order of the members matters: the window is destroyed before the engine that its QML objects
// need. The controller and the sink belong to the window's objects and are only borrowed here,
// valid as long as the window.
struct Player {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    player::MediaPlayerController *controller = nullptr;
    QVideoSink *sink = nullptr;
};

std::unique_ptr<Player> openPlayer(const QUrl &proxy)
{
    auto p = std::make_unique<Player>();
    p->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&p->engine);
    component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtMultimedia
import Kestrane
Window {
    width: 960; height: 540; visible: true; color: "black"
    property alias controller: player
    property alias output: output
    MediaPlayerController { id: player; videoOutput: output }
    VideoOutput { id: output; anchors.fill: parent }
}
)"),
        QUrl(QStringLiteral("qrc:/bench/Seek.qml")));
    // create() hands the root object to the caller, hence the unique_ptr. The result is null when
    // the QML has errors, for instance a module that is not found.
    p->window.reset(qobject_cast<QQuickWindow *>(component.create()));
    if (!p->window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    // QML ids cannot be reached from C++; the root's two alias properties exist so that the
    // controller and the output can be fetched here.
    p->controller = qobject_cast<player::MediaPlayerController *>(
        p->window->property("controller").value<QObject *>());
    p->sink = p->window->property("output")
                  .value<QObject *>()
                  ->property("videoSink")
                  .value<QVideoSink *>();
    p->controller->setSource(proxy);
    p->controller->initialise();
    if (!waitFor([&] { return p->controller->value().initialised; }, 15000)) {
        std::fprintf(stderr, "the proxy does not load: %s\n",
            qPrintable(p->controller->value().errorDescription));
        return nullptr;
    }
    return p;
}

// A benchmark function receives only its state, so main() passes the player through this pointer.
// It must be set before the benchmarks run, and main() keeps the ownership.
Player *g_player = nullptr;

void seekToShownFrame(benchmark::State &state)
{
    Player &p = *g_player;
    // Frame starts across the 3 s clip, far apart and in no order.
    const qint64 targets[] = { 2400, 200, 1680, 840, 2920, 120, 1200, 2000, 480, 2640 };
    // Started once and never restarted, so that the handlers and the loop read the same time line
    // and the difference of two readings is a duration.
    QElapsedTimer clock;
    clock.start();
    // Set from the decoding and render threads.
    std::atomic<qint64> target { -1 };
    // Each seek passes three stages, and each handler waits for the one before: the sought frame
    // reaches the sink (decodedAt), the scene takes it (synced), a swap shows it (shownAt). A time
    // of 0 means that the stage is not reached yet.
    std::atomic<qint64> decodedAt { 0 };
    std::atomic<bool> synced { false };
    std::atomic<qint64> shownAt { 0 };
    // The direct connections run the handlers in the emitting thread at the moment of the signal;
    // queued ones would add the delay of the main thread's event loop to the times.
    const auto frameConnection = QObject::connect(
        p.sink, &QVideoSink::videoFrameChanged, p.sink,
        [&](const QVideoFrame &frame) {
            const qint64 t = target.load();
            // startTime() is in microseconds. For the target 1680 a frame at 1,680,000 gives a
            // difference of 0 and counts; its neighbours at 1640 and 1720 ms are 40 away and do
            // not. Frames left over from the previous position are ignored in the same way.
            if (t >= 0 && decodedAt.load() == 0 && std::abs(frame.startTime() / 1000 - t) < 40)
                decodedAt = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    const auto syncConnection = QObject::connect(
        p.window.get(), &QQuickWindow::afterSynchronizing, p.window.get(),
        [&] {
            // A swap between the frame's arrival and this synchronisation still shows the older
            // picture, so the swap handler must not count it.
            if (decodedAt.load() != 0)
                synced = true;
        },
        Qt::DirectConnection);
    const auto swapConnection = QObject::connect(
        p.window.get(), &QQuickWindow::frameSwapped, p.window.get(),
        [&] {
            if (synced.load() && shownAt.load() == 0)
                shownAt = clock.nsecsElapsed();
        },
        Qt::DirectConnection);

    double decodedTotal = 0;
    double worst = 0;
    int i = 0;
    for (auto _ : state) {
        const qint64 to = targets[i++ % std::size(targets)];
        // Cleared while target is still -1, so no frame can be recorded meanwhile. The order
        // follows the stages: with decodedAt at 0 a synchronisation no longer sets synced, and
        // with synced false a swap no longer fills shownAt.
        decodedAt = 0;
        synced = false;
        shownAt = 0;
        const qint64 start = clock.nsecsElapsed();
        // Set before the seek, since the frame may arrive from another thread before seekTo()
        // returns.
        target = to;
        p.controller->seekTo(std::chrono::milliseconds(to));
        if (!waitFor([&] { return shownAt.load() != 0; })) {
            std::fprintf(stderr, "seek to %lld: decoded %d, synced %d, sink at %lld\n",
                static_cast<long long>(to), decodedAt.load() != 0, synced.load(),
                static_cast<long long>(p.sink->videoFrame().startTime()));
            state.SkipWithError("the sought frame was not shown within 5 s");
            break;
        }
        // Closes the frame handler until the next iteration has cleared its values.
        target = -1;
        // Nanoseconds to the seconds that SetIterationTime() expects: 50,000,000 ns are 0.05 s,
        // and 50 in worst_ms.
        const double shown = double(shownAt.load() - start) / 1e9;
        decodedTotal += double(decodedAt.load() - start) / 1e6;
        worst = std::max(worst, shown * 1e3);
        state.SetIterationTime(shown);
    }
    // The handlers hold references to this function's locals, while the window and the sink live
    // on after it: they must be disconnected before the return.
    QObject::disconnect(frameConnection);
    QObject::disconnect(syncConnection);
    QObject::disconnect(swapConnection);
    if (state.iterations() > 0) {
        state.counters["decoded_ms"] = decodedTotal / double(state.iterations());
        state.counters["worst_ms"] = worst;
    }
}
BENCHMARK(seekToShownFrame)->UseManualTime()->Iterations(kestrane::bench::iterations(40))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before any multimedia object exists, because Qt chooses the backend at first use; a
    // value from the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (setting("FIRESTORE_EMULATOR_HOST").isEmpty()) {
        std::fprintf(stderr, "no local stack: run it under scripts/local-cloud --exec\n");
        return 1;
    }
    const QUrl proxy = demoProxy();
    // Declared after app and so destroyed before it: the window and the engine must not outlive
    // the application object.
    std::unique_ptr<Player> player = openPlayer(proxy);
    if (!player)
        return 1;
    g_player = player.get();
    return bench::runBenchmarks();
}
