// The browser's grids over a large project: 20,000 clips of 40 shooting days and 500 scenes.
//   build/bench/browser_bench                      (offscreen)
//   xvfb-run -a build/bench/browser_bench          (frame times on an X server)
//
// OneClipChanged: a list update that changes one clip, applied to the clips grid's model (one
// dataChanged); the new list holds the records of the last one but that clip's, as each list
// from the state holder does. Reordered: a new ordering of the whole list (one layout change).
// Their references in the same run: Reference_CopyList, a plain copy of the 20,000 records;
// Reference_ModelReset, a model that takes every list as a reset (which costs a view all its
// delegates and its scroll position).
// DaysGridOpens: from a loaded state to the first drawn frame of the days grid.
// ScrollFrames: frame times while a day of 2,000 clips scrolls, one step per frame; the counters
// give the median and the 99th percentile of the render loop's frame time in milliseconds.
#include "bench_main.h"
#include "features/browser/browser_models.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/clips_page_model.h"
#include "features/browser/home_page_model.h"
#include "state/cubit.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

using namespace kestrane;
using browser::ClipBasic;

constexpr int kClips = 20'000;

QList<ClipBasic> makeClips(int count, int days, int scenes)
{
    QList<ClipBasic> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        ClipBasic c;
        c.name = QStringLiteral("A%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        c.scene = QString::number(i % scenes + 1);
        c.shot = QString::number(i % 5 + 1);
        c.take = QString::number(i % 8 + 1);
        // No picture to load: the cards draw their empty box.
        c.thumb = QStringLiteral("https://127.0.0.1:9/") + c.name;
        c.date = QStringLiteral("2022%1%2")
                     .arg((i % days) / 28 + 5, 2, 10, QLatin1Char('0'))
                     .arg((i % days) % 28 + 1, 2, 10, QLatin1Char('0'));
        c.camera = QString(QChar(u'A' + i % 3));
        c.circled = i % 3 != 0;
        list.append(std::move(c));
    }
    return list;
}

browser::ClipsState loadedState(const QList<ClipBasic> &clips)
{
    namespace lists = browser::clip_lists;
    const QList<browser::Date> dates = lists::extractDates(clips);
    const QList<browser::Scene> scenes = lists::extractScenes(clips);
    return browser::ClipsState::loaded(clips, scenes, dates,
        browser::Counter { int(scenes.size()), int(dates.size()), int(clips.size()) });
}

void OneClipChanged(benchmark::State &state)
{
    const browser::ClipList clips = makeClips(kClips, 40, 500);
    browser::ClipListModel model;
    model.setClips(clips);
    QList<browser::SharedClip> changed = clips.records();
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    bool flip = false;
    for (auto _ : state) {
        ClipBasic clip = clips.at(kClips / 2);
        clip.circled = flip = !flip;
        changed[kClips / 2] = browser::SharedClip::copyOf(clip);
        model.setClips(browser::ClipList(changed));
    }
    state.counters["dataChanged per update"]
        = benchmark::Counter(double(changes) / double(state.iterations()));
}
BENCHMARK(OneClipChanged)->Unit(benchmark::kMillisecond);

void Reordered(benchmark::State &state)
{
    const browser::ClipList clips = makeClips(kClips, 40, 500);
    const browser::ClipList reversed(
        QList<browser::SharedClip>(clips.records().crbegin(), clips.records().crend()));
    browser::ClipListModel model;
    bool flip = false;
    for (auto _ : state) {
        model.setClips((flip = !flip) ? clips : reversed);
    }
}
BENCHMARK(Reordered)->Unit(benchmark::kMillisecond);

void Reference_CopyList(benchmark::State &state)
{
    const QList<ClipBasic> clips = makeClips(kClips, 40, 500);
    for (auto _ : state) {
        QList<ClipBasic> copy = clips;
        copy.detach();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(Reference_CopyList)->Unit(benchmark::kMillisecond);

// The clips of a grid, every new list a reset.
class ResetClipsModel : public QAbstractListModel
{
public:
    void setClips(const QList<ClipBasic> &clips)
    {
        beginResetModel();
        m_clips = clips;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_clips.size());
    }
    QVariant data(const QModelIndex &index, int) const override
    {
        return index.isValid() ? QVariant(m_clips.at(index.row()).name) : QVariant();
    }

private:
    QList<ClipBasic> m_clips;
};

void Reference_ModelReset(benchmark::State &state)
{
    const QList<ClipBasic> clips = makeClips(kClips, 40, 500);
    ResetClipsModel model;
    model.setClips(clips);
    QList<ClipBasic> changed = clips;
    bool flip = false;
    for (auto _ : state) {
        changed[kClips / 2].circled = flip = !flip;
        model.setClips(changed);
    }
}
BENCHMARK(Reference_ModelReset)->Unit(benchmark::kMillisecond);

// A window of the module's QML with one model.
std::unique_ptr<QQuickWindow> window(QQmlEngine &engine, const QByteArray &qml, QObject *model)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Grid.qml")));
    QObject *object = component.createWithInitialProperties(
        { { QStringLiteral("model"), QVariant::fromValue(model) } });
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(object));
}

void DaysGridOpens(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const browser::ClipsState loaded = loadedState(makeClips(kClips, 40, 500));
    for (auto _ : state) {
        state::Cubit<browser::ClipsState> clips(browser::ClipsState::initial());
        state::Cubit<projects::ProjectsState> projectsState(
            projects::ProjectsState::loadSuccess({ projects::Project::empty() }));
        projects::Project project = projects::Project::empty();
        project.id = QStringLiteral("p");
        project.permissions = { users::Permission::dailies };
        browser::HomePageModel::Sources s;
        s.project = [&] { return project; };
        s.projects = &projectsState;
        s.clips = &clips;
        s.localeName = [] { return QStringLiteral("en_US"); };
        browser::HomePageModel home(std::move(s));
        QElapsedTimer timer;
        timer.start();
        clips.emit(loaded);
        auto w = window(engine,
            "import QtQuick\nimport Kestrane\nWindow { id: window; width: 1100; height: 720; "
            "visible: true\n"
            "required property QtObject model\n"
            "DatesPage { anchors.fill: parent; model: window.model } }",
            &home);
        bool drawn = false;
        QObject::connect(w.get(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
        while (!drawn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(DaysGridOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kestrane::bench::iterations(5));

void ScrollFrames(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    state::Cubit<browser::ClipsState> clips(loadedState(makeClips(2000, 1, 100)));
    projects::Project project = projects::Project::empty();
    project.id = QStringLiteral("p");
    project.permissions = { users::Permission::dailies, users::Permission::admin };
    browser::ClipsPageModel::Sources s;
    s.clips = &clips;
    s.project = [&] { return project; };
    browser::ClipsPageModel page(std::move(s), {});
    auto w = window(engine,
        "import QtQuick\nimport Kestrane\nWindow { id: window; width: 1100; height: 720; visible: "
        "true\n"
        "required property QtObject model\n"
        "ClipsList { objectName: \"list\"; anchors.fill: parent; model: window.model } }",
        &page);
    auto *list = w->findChild<QQuickItem *>(QStringLiteral("list"));
    auto *grid = list->property("grid").value<QQuickItem *>();
    QElapsedTimer frame;
    std::vector<double> times;
    QObject::connect(
        w.get(), &QQuickWindow::beforeSynchronizing, w.get(), [&] { frame.start(); },
        Qt::DirectConnection);
    QObject::connect(
        w.get(), &QQuickWindow::afterRendering, w.get(),
        [&] { times.push_back(double(frame.nsecsElapsed()) / 1e6); }, Qt::DirectConnection);
    bool swapped = false;
    QObject::connect(w.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
    double y = 0;
    for (auto _ : state) {
        const double limit = grid->property("contentHeight").toDouble() - grid->height();
        y = y + 40 > limit ? 0 : y + 40;
        grid->setProperty("contentY", y);
        swapped = false;
        w->requestUpdate();
        while (!swapped)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["frame median ms"] = times[times.size() / 2];
        state.counters["frame p99 ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
}
BENCHMARK(ScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(kestrane::bench::iterations(600));

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QGuiApplication>(argc, argv);
}
