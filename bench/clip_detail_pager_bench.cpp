// The clip detail pager over the seeded demo project of the local stack: the time from a page
// change to the next clip's first video frame, and the resident memory after paging through 50
// clips (players beyond the nearest pages are released), against its level after the first clip,
// and its untrimmed level every ten pages ("rss_at_<page>_MB"), which tells memory that every
// page keeps from memory that settles after the first pages.
// It waits in the event loop as the program runs it, so that released pages are deleted.
// Run against the local stack with a display or offscreen:
//   QT_QPA_PLATFORM=offscreen scripts/local-cloud --exec build/bench/clip_detail_pager_bench

#include "pager_bench_support.h"

#include "features/browser/clip_detail_model.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/player/full_screen_notifier.h"
#include "repositories/clips_repository.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <map>
#include <optional>

namespace
{

using namespace kestrane;
using test_support::DemoProjectStage;

// The pages are keyed by clip name, so each repeat of a demo clip is named "<name>-<repeat>":
// the clips repository of the stage, which answers a repeat's record with its demo clip's.
class RepeatedClips : public repositories::IClipsRepository
{
public:
    explicit RepeatedClips(repositories::IClipsRepository &clips)
        : m_clips(clips)
    {
    }
    static QString repeatOf(const QString &name, int repeat)
    {
        return name + QStringLiteral("-") + QString::number(repeat);
    }
    async::Stream<QList<browser::ClipBasic>> clips(const projects::Project &project) override
    {
        return m_clips.clips(project);
    }
    async::Stream<QList<browser::ClipWithDetails>> clipsWithDetails(
        const QString &projectId) override
    {
        return m_clips.clipsWithDetails(projectId);
    }
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &projectId, const QString &clipId) override
    {
        const QString demoName = clipId.section(QLatin1Char('-'), 0, -2);
        return m_clips.clip(projectId, demoName.isEmpty() ? clipId : demoName)
            .map([clipId](const std::optional<browser::ClipWithDetails> &clip) {
                std::optional<browser::ClipWithDetails> repeat = clip;
                if (repeat)
                    repeat->name = clipId;
                return repeat;
            });
    }
    QCoro::Task<void> setClipData(QString projectId, QString clipId, QVariantMap data) override
    {
        return m_clips.setClipData(projectId, clipId, data);
    }
    QCoro::Task<void> deleteClips(QString projectId, QList<browser::ClipBasic> clips) override
    {
        return m_clips.deleteClips(projectId, clips);
    }

private:
    repositories::IClipsRepository &m_clips;
};

// The page over the demo project's clips with video, repeated to `count` pages.
struct Stage {
    DemoProjectStage demo;
    std::optional<RepeatedClips> repeatedClips;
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
        const QVariantList withVideo = demo.clipItems(QStringLiteral("clips"),
            [](const QVariantMap &clip) {
                return !clip.value(QStringLiteral("h264")).toString().isEmpty();
            });
        if (withVideo.isEmpty())
            return QStringLiteral("the demo project has no clip with video");
        QVariantList items;
        for (int i = 0; i < count; ++i) {
            QVariantMap clip = withVideo[i % withVideo.size()].toMap();
            clip.insert(QStringLiteral("name"),
                RepeatedClips::repeatOf(clip.value(QStringLiteral("name")).toString(), i));
            items.append(clip);
        }

        browser::ClipDetailPageModel::Sources s;
        s.project = [] {
            projects::Project p = projects::Project::empty();
            p.id = DemoProjectStage::kProjectId;
            p.permissions = { users::Permission::metadata, users::Permission::comments };
            return p;
        };
        s.user = [uid = demo.uid] {
            users::UserInfo u;
            u.id = uid;
            return u;
        };
        repeatedClips.emplace(*demo.clips);
        s.clips = &*repeatedClips;
        s.database = &*demo.database;
        s.fullScreen = &fullScreen;
        screens.emplace(s);

        return bench_support::openPagerWindow(engine, QByteArrayLiteral(R"(
import QtQuick
import Kestrane
Window {
    width: 1280; height: 720; visible: true
    property var clipItems
    property Screens detailScreens
    ClipDetailPage { anchors.fill: parent; screens: detailScreens; clips: clipItems; index: 0 }
}
)"),
            QUrl(QStringLiteral("qrc:/bench/Pager.qml")),
            { { QStringLiteral("clipItems"), items },
                { QStringLiteral("detailScreens"), QVariant::fromValue<QObject *>(&*screens) } },
            QStringLiteral("clipPager"), window, pager);
    }

    // The model that the page made for itself.
    browser::ClipDetailPageModel *pageModel() const
    {
        auto *page = window->findChild<QQuickItem *>(QStringLiteral("clipDetailPage"));
        return page ? page->property("model").value<browser::ClipDetailPageModel *>() : nullptr;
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
    // The resident memory as paging goes on (not trimmed): whether it grows with every page or
    // settles after the first few.
    std::map<int, long> residentKb;
    bench_support::measurePaging(
        state,
        [&](int page) {
            if (page == 1 || page % 10 == 0)
                residentKb[page] = bench::statusKb("VmRSS");
            stage.pager->setProperty("currentIndex", page);
        },
        [&](int page) { return stage.showsFrameAnywhere(page); },
        *stage.window, stage.engine);
    // The video outputs in the visual tree: one per player alive.
    std::function<int(QQuickItem *)> outputs = [&](QQuickItem *item) {
        int n = item->property("frameShown").isValid() ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            n += outputs(child);
        return n;
    };
    for (const auto &[page, kb] : residentKb)
        if (page != 1)
            state.counters["rss_at_" + std::to_string(page) + "_MB"]
                = static_cast<double>(kb - residentKb[1]) / 1024.0;
    state.counters["live_players"] = double(outputs(stage.window->contentItem()));
    if (browser::ClipDetailPageModel *model = stage.pageModel()) {
        const player::PlayerPool *pool = model->playerPool();
        state.counters["players_made"] = pool->madeCount();
        state.counters["players_alive"] = pool->leasedCount() + pool->idleCount();
    }
}
BENCHMARK(pageChangeToFirstFrame)->UseManualTime()->Iterations(kestrane::bench::iterations(50))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench_support::runPagerBenchmarks(argc, argv);
}
