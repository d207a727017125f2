#pragma once
// What the pager benchmarks share beside the screens' fixture (utils/testing/screen_fixture.h,
// which signs the demo account in on the local stack): a wait that runs the event loop as the
// program does (QEventLoop::exec, so that objects deleted later are deleted: a loop of
// processEvents calls never deletes them), the window that shows the pager, the paging loop that
// they measure, and their main().

#include "bench_main.h"
#include "resident_memory.h"

#include "features/player/decoder_memory.h"
#include "firebase/core/testing/local_stack.h"
#include "utils/testing/screen_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace kestrane::bench_support
{

// How many of the process's threads bear this name (the ffmpeg player's "Demuxer", ...).
inline int threadsNamed(const std::string &name)
{
    int count = 0;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

// Runs the event loop until done() holds (checked every 2 ms) or the limit has passed.
inline bool until(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    bool reached = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return reached;
}

// The window from the QML text (which imports the program's QML module Kestrane), made with its
// initial properties, and its pager, the item named pagerName; an error text when either is
// missing.
inline QString openPagerWindow(QQmlEngine &engine, const QByteArray &qml, const QUrl &url,
    const QVariantMap &properties, const QString &pagerName, std::unique_ptr<QQuickWindow> &window,
    QQuickItem *&pager)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, url);
    window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    if (!window)
        return component.errorString();
    pager = window->findChild<QQuickItem *>(pagerName);
    return pager ? QString() : QStringLiteral("no pager");
}

// How long each page is watched before the next (not timed), as a viewer does: the pagers
// prepare the pages beside the one shown meanwhile.
inline constexpr std::chrono::milliseconds kDwell { 700 };

// One page on per iteration, from the first: the time until the page's first frame is on screen
// (in its video output, then in a picture that the window has shown), the iteration's time,
// with the worst as "worst_ms" at the page "worst_page"; and the resident memory at the end
// against its level after the first page ("rss_growth_MB"), both read after a collection of the
// script engine's garbage, a second of quiet and with freed memory handed back to the system;
// and the threads added meanwhile ("thread_growth", of them the players' demuxers,
// "demuxer_growth"). The caller adds its own counters afterwards.
inline void measurePaging(benchmark::State &state, const std::function<void(int page)> &showPage,
    const std::function<bool(int page)> &showsFrame, QQuickWindow &window, QQmlEngine &engine)
{
    // What the script engine still holds of released pages, it frees at its next collection:
    // the memory is read after one.
    auto quiet = [&engine] {
        engine.collectGarbage();
        until([] { return false; }, std::chrono::milliseconds(1000));
        malloc_trim(0);
    };
    if (!until([&] { return showsFrame(0); }, std::chrono::seconds(20))) {
        state.SkipWithError("the first clip shows no frame");
        return;
    }
    int page = 0;
    quiet();
    const long startRss = bench::statusKb("VmRSS");
    const long startThreads = bench::statusKb("Threads");
    const int startDemuxers = threadsNamed("Demuxer");
    double worstMs = 0;
    int worstPage = 0;
    for (auto _ : state) {
        ++page;
        QElapsedTimer timer;
        timer.start();
        showPage(page);
        // The frame in the page's output, then on screen: the next picture the window shows.
        bool swapped = false;
        if (until([&] { return showsFrame(page); }, std::chrono::seconds(10))) {
            const QMetaObject::Connection next = QObject::connect(&window,
                &QQuickWindow::frameSwapped, &window, [&] { swapped = true; },
                Qt::QueuedConnection);
            window.update();
            until([&] { return swapped; }, std::chrono::seconds(10));
            QObject::disconnect(next);
        }
        if (!swapped) {
            static std::string failure;
            failure = "page " + std::to_string(page) + " showed no frame within 10 s";
            state.SkipWithError(failure.c_str());
            break;
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (ms > worstMs) {
            worstMs = ms;
            worstPage = page;
        }
        state.SetIterationTime(ms / 1000.0);
        // The viewer watches the clip for a moment before paging on.
        until([] { return false; }, kDwell);
    }
    // Let the released players go, and hand freed memory back to the system.
    quiet();
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_page"] = worstPage;
    state.counters["pages"] = page;
    state.counters["rss_growth_MB"]
        = static_cast<double>(bench::statusKb("VmRSS") - startRss) / 1024.0;
    state.counters["thread_growth"]
        = static_cast<double>(bench::statusKb("Threads") - startThreads);
    state.counters["demuxer_growth"] = threadsNamed("Demuxer") - startDemuxers;
}

// The benchmarks' main: the ffmpeg backend, the application, the local stack, the English texts.
inline int runPagerBenchmarks(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // As in the program, the decoders' threads share a few memory arenas.
    player::shareDecoderArenas();
    // As in the tests, no host but this machine: the comments' avatar pictures come from a
    // loopback port where nothing listens.
    if (!qEnvironmentVariableIsSet("KESTRANE_AVATAR_SERVICE_URL"))
        qputenv("KESTRANE_AVATAR_SERVICE_URL", QByteArrayLiteral("http://127.0.0.1:9/avatar/"));
    QGuiApplication app(argc, argv);
    if (!test_support::LocalStack::find()) {
        std::fprintf(stderr, "No local stack (KESTRANE_LOCAL_STACK_ENV names its addresses)\n");
        return 1;
    }
    test_support::ScreenSuite::loadEnglishTexts();
    benchmark::Initialize(&argc, argv);
    return bench::runBenchmarks();
}

} // namespace kestrane::bench_support
