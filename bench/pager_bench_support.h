#pragma once
// What the pager benchmarks share: the demo account signed in on the local stack, the resident
// memory, a wait that runs the event loop as the program does (QEventLoop::exec, so that objects
// deleted later are deleted: a loop of processEvents calls never deletes them), the paging loop
// that they measure, a full-screen switch without a window, and their main().

#include "app/demo_account.h"
#include "async/testing/run_to_end.h"
#include "features/player/full_screen_notifier.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/firebase_storage.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace kestrane::bench_support
{

// A number of /proc/self/status ("VmRSS:", "Threads:").
inline long procStatus(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}
inline long rssKb()
{
    return procStatus("VmRSS:");
}
inline long threadCount()
{
    return procStatus("Threads:");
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

// One page on per iteration, from the first: the time until the page shows its first frame (the
// iteration's time, and the worst as "worst_ms"), and the resident memory at the end against its
// level after the first page ("rss_growth_MB"), both after a second of quiet and with freed
// memory handed back to the system. The caller adds its own counters afterwards.
inline void measurePaging(benchmark::State &state, const std::function<void(int page)> &showPage,
    const std::function<bool(int page)> &showsFrame)
{
    if (!until([&] { return showsFrame(0); }, std::chrono::seconds(20))) {
        state.SkipWithError("the first clip shows no frame");
        return;
    }
    int page = 0;
    malloc_trim(0);
    const long startRss = rssKb();
    double worstMs = 0;
    for (auto _ : state) {
        ++page;
        QElapsedTimer timer;
        timer.start();
        showPage(page);
        if (!until([&] { return showsFrame(page); }, std::chrono::seconds(10))) {
            static std::string failure;
            failure = "page " + std::to_string(page) + " showed no frame within 10 s";
            state.SkipWithError(failure.c_str());
            break;
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // Let the released players go, and hand freed memory back to the system.
    until([] { return false; }, std::chrono::milliseconds(1000));
    malloc_trim(0);
    state.counters["worst_ms"] = worstMs;
    state.counters["pages"] = page;
    state.counters["rss_growth_MB"] = static_cast<double>(rssKb() - startRss) / 1024.0;
    state.counters["threads"] = static_cast<double>(threadCount());
}

class NoWindow : public player::NativeFullScreen
{
public:
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override { }
};

// The demo account signed in on the local stack, its object storage and the document store as
// that user (db) and as the administrator (admin).
struct DemoSession {
    std::optional<test_support::CloudApp> cloud;
    std::optional<firebase::FirebaseStorage> storage;
    std::optional<firebase::Firestore> db;
    std::optional<firebase::Firestore> admin;
    QString uid;

    void start()
    {
        const test_support::LocalStack &stack = test_support::LocalStack::get();
        stack.applyToEnvironment();
        cloud.emplace();
        const app::DemoAccount demo = app::demoAccount();
        uid = test_support::runToEnd(
            cloud->auth->signInWithEmailAndPassword(demo.email, demo.password))
                  .uid;
        firebase::StorageOptions so = firebase::StorageOptions::forApp(*cloud->app);
        so.tokenProvider = cloud->auth->tokenProvider();
        storage.emplace(*cloud->app, so);
        firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
        fo.projectId = stack.projectId();
        fo.emulatorHost = stack.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
        db.emplace(fo, cloud->auth->tokenProvider());
        admin.emplace(fo, firebase::fixedToken(QStringLiteral("owner")));
    }
};

// The benchmarks' main: the ffmpeg backend, the application, the local stack, the English texts.
inline int runPagerBenchmarks(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    if (!test_support::LocalStack::find()) {
        std::fprintf(stderr, "No local stack (KESTRANE_LOCAL_STACK_ENV names its addresses)\n");
        return 1;
    }
    auto loading = l10n::S::load(intl::LocaleId(QStringLiteral("en")));
    while (!loading.isReady())
        QCoreApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kestrane::bench_support
