// The clip detail pager over the seeded demo project of the local stack: the time from a page
// change to the next clip's first video frame, and the resident memory after paging through 50
// clips (players beyond the nearest pages are released), against its level after the first clip.
// Run against the local stack with a display or offscreen:
//   QT_QPA_PLATFORM=offscreen scripts/local-cloud --exec build/bench/clip_detail_pager_bench

#include "features/browser/clip_detail_model.h"
#include "utils/testing/screen_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>

namespace
{

using namespace kestrane;

long rssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool until(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The page over the demo project's clips with video, repeated to `count` pages.
struct Stage {
    test_support::DemoProjectStage demo;
    async::FakeClock clock;
    player::FullScreenNotifier fullScreen { std::make_unique<test_support::NeverFullScreen>(),
        &clock };
    std::optional<test_support::ClipDetailScreens> screens;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *pager = nullptr;

    QString start(int count)
    {
        if (!demo.start(32 * 1024 * 1024))
            return QStringLiteral("no folder for the thumbnail cache");
        const QVariantList withVideo
            = demo.clipItems(QStringLiteral("clips"), [](const QVariantMap &map) {
                  return !map.value(QStringLiteral("h264")).toString().isEmpty();
              });
        if (withVideo.isEmpty())
            return QStringLiteral("the demo project has no clip with video");
        QVariantList items;
        for (int i = 0; i < count; ++i)
            items.append(withVideo[i % withVideo.size()]);

        browser::ClipDetailPageModel::Sources s;
        s.project = [] {
            projects::Project p = projects::Project::empty();
            p.id = test_support::DemoProjectStage::kProjectId;
            p.permissions = { users::Permission::metadata, users::Permission::comments };
            return p;
        };
        s.user = [uid = demo.uid] {
            users::UserInfo u;
            u.id = uid;
            return u;
        };
        s.clips = &*demo.clips;
        s.database = &*demo.database;
        s.fullScreen = &fullScreen;
        screens.emplace(s);

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Kestrane
Window {
    width: 1280; height: 720; visible: true
    property var clipItems
    property Screens detailScreens
    ClipDetailPage { anchors.fill: parent; screens: detailScreens; clips: clipItems; index: 0 }
}
)"),
            QUrl(QStringLiteral("qrc:/bench/Pager.qml")));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({ { QStringLiteral("clipItems"), items },
                { QStringLiteral("detailScreens"), QVariant::fromValue<QObject *>(&*screens) } })));
        if (!window)
            return component.errorString();
        pager = window->findChild<QQuickItem *>(QStringLiteral("clipPager"));
        return pager ? QString() : QStringLiteral("no pager");
    }

    bool showsFrameAnywhere(int index) const
    {
        // Delegates hang in the visual tree; search it.
        std::function<bool(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (item->objectName() == QStringLiteral("clipDetail")) {
                auto *model = item->property("detail").value<browser::ClipDetailModel *>();
                if (model && model->index() == index) {
                    std::function<bool(QQuickItem *)> frame = [&](QQuickItem *i) {
                        if (i->property("frameShown").toBool())
                            return true;
                        for (QQuickItem *c : i->childItems())
                            if (frame(c))
                                return true;
                        return false;
                    };
                    return frame(item);
                }
            }
            for (QQuickItem *c : item->childItems())
                if (visit(c))
                    return true;
            return false;
        };
        return visit(window->contentItem());
    }
};

void pageChangeToFirstFrame(benchmark::State &state)
{
    Stage stage;
    if (const QString error = stage.start(60); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    if (!until([&] { return stage.showsFrameAnywhere(0); }, std::chrono::seconds(20))) {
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
        stage.pager->setProperty("currentIndex", page);
        if (!until([&] { return stage.showsFrameAnywhere(page); }, std::chrono::seconds(10))) {
            state.SkipWithError("a page showed no frame within 10 s");
            break;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // Let the released players go, and hand freed memory back to the system.
    until([] { return false; }, std::chrono::milliseconds(1000));
    malloc_trim(0);
    // The video outputs in the visual tree: one per player alive.
    std::function<int(QQuickItem *)> outputs = [&](QQuickItem *item) {
        int n = item->property("frameShown").isValid() ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            n += outputs(child);
        return n;
    };
    state.counters["live_players"] = double(outputs(stage.window->contentItem()));
    state.counters["worst_ms"] = worstMs;
    state.counters["pages"] = page;
    state.counters["rss_growth_MB"] = double(rssKb() - startRss) / 1024.0;
    browser::ThumbnailCache::setInstance(nullptr);
}
BENCHMARK(pageChangeToFirstFrame)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    if (!kestrane::test_support::LocalStack::find()) {
        fprintf(stderr, "No local stack (KESTRANE_LOCAL_STACK_ENV names its addresses)\n");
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
