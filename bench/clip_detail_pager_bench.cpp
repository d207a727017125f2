// The clip detail pager over the seeded demo project of the local stack: the time from a page
// change to the next clip's first video frame, and the resident memory after paging through 50
// clips (players beyond the nearest pages are released), against its level after the first clip.
// Run against the local stack with a display or offscreen:
//   QT_QPA_PLATFORM=offscreen scripts/local-cloud --exec build/bench/clip_detail_pager_bench

#include "app/demo_account.h"
#include "app/screens.h"
#include "features/browser/clip_detail_model.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/thumbnail_cache.h"
#include "features/player/full_screen_notifier.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/firebase_storage.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>

namespace
{

using namespace kestrane;
using async::testing::runToEnd;

const QString kDemoProject = QStringLiteral("kestrane-demo-project");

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

class NoWindow : public player::NativeFullScreen
{
public:
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override { }
};

class BenchScreens : public app::Screens
{
public:
    explicit BenchScreens(browser::ClipDetailPageModel::Sources sources)
        : m_sources(std::move(sources))
    {
    }
    browser::ClipDetailPageModel *clipDetailPage(QObject *owner) override
    {
        return new browser::ClipDetailPageModel(m_sources, owner);
    }

private:
    browser::ClipDetailPageModel::Sources m_sources;
};

// The page over the demo project's clips with video, repeated to `count` pages.
struct Stage {
    std::optional<testutil::CloudApp> cloud;
    std::optional<firebase::FirebaseStorage> storage;
    QTemporaryDir folder;
    std::optional<browser::ThumbnailCache> cache;
    std::optional<firebase::Firestore> db;
    std::optional<repositories::ClipsRepository> clips;
    std::optional<repositories::DatabaseRepository> database;
    async::FakeClock clock;
    player::FullScreenNotifier fullScreen { std::make_unique<NoWindow>(), &clock };
    std::optional<BenchScreens> screens;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *pager = nullptr;

    QString start(int count)
    {
        const testutil::LocalStack &stack = testutil::LocalStack::get();
        stack.applyToEnvironment();
        cloud.emplace();
        const app::DemoAccount demo = app::demoAccount();
        const QString uid
            = runToEnd(cloud->auth->signInWithEmailAndPassword(demo.email, demo.password)).uid;
        firebase::StorageOptions so = firebase::StorageOptions::forApp(*cloud->app);
        so.tokenProvider = cloud->auth->tokenProvider();
        storage.emplace(*cloud->app, so);
        cache.emplace(browser::ThumbnailCache::Options {
            folder.path(), 32 * 1024 * 1024, browser::ThumbnailCache::storageResolver(*storage) });
        browser::ThumbnailCache::setInstance(&*cache);
        firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
        fo.projectId = stack.projectId();
        fo.emulatorHost = stack.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
        db.emplace(fo, cloud->auth->tokenProvider());
        clips.emplace(*db);
        database.emplace(*db);
        QVariantList withVideo;
        const firebase::QuerySnapshot list = runToEnd(
            db->collection(QStringLiteral("projects/") + kDemoProject + QStringLiteral("/clips"))
                .get());
        for (const firebase::DocumentSnapshot &doc : list.documents) {
            if (doc.data().value(QStringLiteral("h264")).toString().isEmpty())
                continue;
            QVariantMap map = doc.data();
            map.insert(QStringLiteral("name"), doc.id());
            withVideo.append(browser::ClipBasic::fromJson(map).toJson());
        }
        if (withVideo.isEmpty())
            return QStringLiteral("the demo project has no clip with video");
        QVariantList items;
        for (int i = 0; i < count; ++i)
            items.append(withVideo[i % withVideo.size()]);

        browser::ClipDetailPageModel::Sources s;
        s.project = [] {
            projects::Project p = projects::Project::empty();
            p.id = kDemoProject;
            p.permissions = { users::Permission::metadata, users::Permission::comments };
            return p;
        };
        s.user = [uid] {
            users::UserInfo u;
            u.id = uid;
            return u;
        };
        s.clips = &*clips;
        s.database = &*database;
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
    if (!kestrane::testutil::LocalStack::find()) {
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
