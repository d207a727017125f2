// The bin page's player pager over a bin of 60 clips of the seeded demo project on the local
// stack: the time from a page change to the next clip's first video frame, and the resident
// memory after paging through 50 clips, against its level after the first clip. The bin's state
// holder keeps the controllers of the clips near the current one, and only the page shown holds
// a player from its pool. And the
// time until a clip chosen among them plays, which waits only for its own signed address. Run
// against the local stack:
//   QT_QPA_PLATFORM=offscreen scripts/local-cloud --exec build/bench/bin_player_pager_bench

#include "pager_bench_support.h"

#include "features/bins/bin_cubit.h"
#include "features/bins/bin_page_model.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/write_batch.h"
#include "repositories/bins_repository.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace
{

using namespace kestrane;
using test_support::DemoProjectStage;
using test_support::runToEnd;
using bench_support::until;

const QString kDemoBin = QStringLiteral("kestrane-demo-bin");
const QString kBenchBin = QStringLiteral("bench-pager-bin");

struct Stage {
    DemoProjectStage demo;
    std::optional<repositories::BinsRepository> bins;
    async::FakeClock clock;
    player::FullScreenNotifier fullScreen { std::make_unique<test_support::NeverFullScreen>(),
        &clock };
    std::unique_ptr<bins::BinCubit> cubit;
    std::unique_ptr<bins::BinPageModel> model;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *pager = nullptr;
    QStringList clipIds;
    QStringList clipUrls;

    // A bin of `count` clips, in name order, over the videos of the demo bin's clips.
    QString makeBin(const QString &uid, int count)
    {
        firebase::Firestore admin(
            DemoProjectStage::firestoreOptions(), firebase::fixedToken(QStringLiteral("owner")));
        const QString binPath = QStringLiteral("projects/") + DemoProjectStage::kProjectId
            + QStringLiteral("/bins/");
        const firebase::QuerySnapshot seeded
            = runToEnd(admin.collection(binPath + kDemoBin + QStringLiteral("/clips")).get());
        if (seeded.documents.isEmpty())
            return QStringLiteral("the demo bin has no clips");
        firebase::WriteBatch batch = admin.batch();
        const firebase::DocumentReference bin = admin.document(binPath + kBenchBin);
        batch.set(bin,
            { { QStringLiteral("name"), QStringLiteral("Pager bench") },
                { QStringLiteral("description"), QString() },
                { QStringLiteral("thumbnailUrl"), QString() },
                { QStringLiteral("createdAt"), QStringLiteral("2026-01-01T00:00:00.000Z") },
                { QStringLiteral("createdBy"), uid },
                { QStringLiteral("owners"), QVariantList { uid } },
                { QStringLiteral("readers"), QVariantList { uid } },
                { QStringLiteral("writers"), QVariantList { uid } } });
        for (int i = 0; i < count; ++i) {
            QVariantMap clip = seeded.documents[i % seeded.documents.size()].data();
            const QString id = QStringLiteral("clip-%1").arg(i, 3, 10, QLatin1Char('0'));
            clip.insert(QStringLiteral("binId"), kBenchBin);
            clip.insert(QStringLiteral("name"), id);
            batch.set(bin.collection(QStringLiteral("clips")).document(id), clip);
            clipIds.append(id);
            clipUrls.append(clip.value(QStringLiteral("clipUrl")).toString());
        }
        runToEnd(batch.commit());
        return {};
    }

    // Signs in and makes the bin of `count` clips.
    QString prepare(int count)
    {
        if (!demo.start(32 * 1024 * 1024))
            return QStringLiteral("no folder for the thumbnail cache");
        if (const QString error = makeBin(demo.uid, count); !error.isEmpty())
            return error;
        bins.emplace(*demo.db, repositories::BinsRepository::storageResolver(*demo.storage));
        return {};
    }

    // The bin's state holder on its first clip, once every signed address is known, and its
    // pager in a window.
    QString start(int count)
    {
        if (const QString error = prepare(count); !error.isEmpty())
            return error;
        const QString uid = demo.uid;
        cubit = std::make_unique<bins::BinCubit>(
            kBenchBin, fullScreen, clipIds.first(), DemoProjectStage::kProjectId, uid, *bins);
        bins::BinPageModel::Sources sources;
        sources.cubit = cubit.get();
        sources.fullScreen = &fullScreen;
        sources.project = [] {
            projects::Project p = projects::Project::empty();
            p.id = DemoProjectStage::kProjectId;
            return p;
        };
        sources.user = [uid] {
            users::UserInfo u;
            u.id = uid;
            return u;
        };
        model = std::make_unique<bins::BinPageModel>(sources);
        if (!until([&] { return cubit->state().is<bins::BinState::Playing>(); },
                std::chrono::seconds(20)))
            return QStringLiteral("the bin does not play its first clip");
        // The signed addresses are looked up one after another: the pages are timed once all
        // are known, so that the times are the players'.
        if (!until(
                [&] {
                    return std::all_of(clipIds.begin(), clipIds.end(),
                        [&](const QString &id) { return cubit->signedUrl(id).has_value(); });
                },
                std::chrono::seconds(60)))
            return QStringLiteral("the signed addresses did not arrive");

        return bench_support::openPagerWindow(engine, QByteArrayLiteral(R"(
import QtQuick
import Kestrane
Window {
    width: 1280; height: 720; visible: true
    property BinPageModel binModel
    PlayerPageView { objectName: "binPager"; anchors.fill: parent; pageModel: binModel }
}
)"),
            QUrl(QStringLiteral("qrc:/bench/BinPager.qml")),
            { { QStringLiteral("binModel"), QVariant::fromValue<QObject *>(model.get()) } },
            QStringLiteral("binPager"), window, pager);
    }

    // The clip's player shows a frame in its video output (the pages hang in the visual tree).
    bool showsFrame(int index) const
    {
        const QString name = QStringLiteral("binPlayer:") + clipIds.value(index);
        std::function<bool(QQuickItem *, bool)> visit = [&](QQuickItem *item, bool inPlayer) {
            inPlayer = inPlayer || item->objectName() == name;
            if (inPlayer) {
                auto *sink = item->property("videoSink").value<QVideoSink *>();
                if (sink && sink->videoFrame().isValid())
                    return true;
            }
            for (QQuickItem *child : item->childItems())
                if (visit(child, inPlayer))
                    return true;
            return false;
        };
        return visit(window->contentItem(), false);
    }
};

void pageChangeToFirstFrame(benchmark::State &state)
{
    Stage stage;
    if (const QString error = stage.start(60); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    bench_support::measurePaging(
        state, [&](int page) { stage.pager->setProperty("currentIndex", page); },
        [&](int page) { return stage.showsFrame(page); },
        *stage.window, stage.engine);
    state.counters["controllers"] = stage.cubit->controllerCount();
    const player::PlayerPool &pool = stage.cubit->playerPool();
    state.counters["players_made"] = pool.madeCount();
    state.counters["players_alive"] = pool.leasedCount() + pool.idleCount();
    stage.window.reset();
    stage.cubit->close();
}
BENCHMARK(pageChangeToFirstFrame)->UseManualTime()->Iterations(kestrane::bench::iterations(50))->Unit(benchmark::kMillisecond);

// The clip the user chose waits only for its own signed address, not for those of the clips
// before it, which the state holder looks up one after another: the time from a new state
// holder on the last of 60 clips to its playing state, against that of a state holder with no
// clip to play (the live queries alone, "loaded_ms"), of one bare address lookup
// ("one_address_ms") and of all 60 lookups ("all_addresses_ms").
void chosenClipWaitsForItsOwnAddress(benchmark::State &state)
{
    Stage stage;
    if (const QString error = stage.prepare(60); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double loadedMs = 0;
    double oneAddressMs = 0;
    double allAddressesMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        // The live queries alone.
        Clock::time_point start = Clock::now();
        {
            bins::BinCubit loaded(kBenchBin, stage.fullScreen, std::nullopt,
                DemoProjectStage::kProjectId, stage.demo.uid, *stage.bins);
            if (!until([&] { return loaded.state().is<bins::BinState::Loaded>(); },
                    std::chrono::seconds(20))) {
                state.SkipWithError("the bin did not load");
                break;
            }
            loadedMs += msSince(start);
        }
        // One bare lookup.
        start = Clock::now();
        runToEnd(stage.bins->getSignedUrl(stage.clipUrls.first()));
        oneAddressMs += msSince(start);
        // The last clip chosen.
        start = Clock::now();
        bins::BinCubit chosen(kBenchBin, stage.fullScreen, stage.clipIds.last(),
            DemoProjectStage::kProjectId, stage.demo.uid, *stage.bins);
        if (!until([&] { return chosen.state().is<bins::BinState::Playing>(); },
                std::chrono::seconds(20))) {
            state.SkipWithError("the chosen clip did not play");
            break;
        }
        state.SetIterationTime(msSince(start) / 1000.0);
        if (!until(
                [&] {
                    return std::all_of(stage.clipIds.begin(), stage.clipIds.end(),
                        [&](const QString &id) { return chosen.signedUrl(id).has_value(); });
                },
                std::chrono::seconds(60))) {
            state.SkipWithError("the signed addresses did not arrive");
            break;
        }
        allAddressesMs += msSince(start);
        ++rounds;
    }
    if (rounds > 0) {
        state.counters["loaded_ms"] = loadedMs / rounds;
        state.counters["one_address_ms"] = oneAddressMs / rounds;
        state.counters["all_addresses_ms"] = allAddressesMs / rounds;
    }
}
BENCHMARK(chosenClipWaitsForItsOwnAddress)
    ->UseManualTime()
    ->Iterations(kestrane::bench::iterations(10))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench_support::runPagerBenchmarks(argc, argv);
}
