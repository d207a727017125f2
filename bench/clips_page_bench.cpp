// The clips page of a big project in a real window: 20,000 generated clips of 40 shooting days
// (500 clips a day) and 500 scenes (40 clips a scene), every card with a JPEG thumbnail that a
// loopback HTTP server answers, every clip with a record whose proxy nobody answers. The window
// is wide, so the clip detail pager stands beside the grid, as on a desktop.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/clips_page_bench
//
// Each iteration opens the page as the router does (made in the window at its size), the clips
// state holder already holding the page's clips:
//   first_cards_ms  from the start of the page to the first frame the window shows with cards;
//   longest_frame_ms the longest time the event loop did not turn, from the start until the
//                   pictures on screen are in and the grid has had a second to make its margin;
//   cards, pages    the clip cards and detail pages that exist then;
//   rss_added_MB    the resident memory the open page holds (after a garbage collection and with
//                   freed memory handed back), and rss_left_MB what stays once it is closed.
// The references in the same run: the same page of a 2-clip day, and a bare Qt Quick page.
// The 500-clip day also gives "added_vs_scene_MB", its memory above that of the 40-clip scene.
// The "Widened" cases open the page in a narrow window (800 x 900, no pager), which then widens
// to 1600 x 900: "worst_widened_ms" runs from the widening to the first frame with the pager's
// page, and the other counters cover the whole.

#include "bench_main.h"
#include "pager_bench_support.h"
#include "resident_memory.h"

#include "app/screens.h"
#include "features/browser/clip.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/clip_with_details.h"
#include "features/browser/clips_page_model.h"
#include "features/browser/thumbnail_cache.h"
#include "features/projects/project.h"
#include "features/users/user_info.h"
#include "repositories/testing/empty_repositories.h"
#include "state/change_notifier.h"
#include "state/cubit.h"
#include "utils/testing/english_texts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace
{

using namespace kestrane;
using browser::ClipBasic;

constexpr int kClips = 20'000;
constexpr int kDays = 40;
constexpr int kScenes = 500;
const QString kProjectId = QStringLiteral("big");

using bench_support::until;

void pause(std::chrono::milliseconds time)
{
    until([] { return false; }, time);
}

// Answers every GET with one of a few JPEG pictures of 640 x 360, chosen by the path.
class ThumbnailServer : public QObject
{
public:
    ThumbnailServer()
    {
        for (int i = 0; i < 8; ++i) {
            QImage image(640, 360, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 640, 360);
            gradient.setColorAt(0, QColor::fromHsv(i * 45, 160, 200));
            gradient.setColorAt(1, QColor::fromHsv((i * 45 + 120) % 360, 200, 60));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("Sans"), 48));
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Take %1").arg(i + 1));
            painter.end();
            QBuffer buffer(&m_pictures.emplace_back());
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 85);
        }
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString address(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/thumbs/%2.jpg")
            .arg(m_server.serverPort())
            .arg(name);
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray &picture = m_pictures[qHash(*request) % m_pictures.size()];
            socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n"
                                            "Content-Length: ")
                + QByteArray::number(picture.size())
                + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + picture);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    std::vector<QByteArray> m_pictures;
};

QList<ClipBasic> makeClips(const ThumbnailServer &server)
{
    QList<ClipBasic> list;
    list.reserve(kClips);
    for (int i = 0; i < kClips; ++i) {
        ClipBasic c;
        c.name = QStringLiteral("A%1C%2").arg(i / 1000 + 1, 3, 10, QLatin1Char('0'))
                     .arg(i % 1000 + 1, 3, 10, QLatin1Char('0'));
        c.scene = QString::number(i % kScenes + 1);
        c.shot = QString::number(i % 5 + 1);
        c.take = QString::number(i % 8 + 1);
        c.thumb = server.address(c.name);
        c.date = QStringLiteral("2022%1%2")
                     .arg((i % kDays) / 28 + 5, 2, 10, QLatin1Char('0'))
                     .arg((i % kDays) % 28 + 1, 2, 10, QLatin1Char('0'));
        c.camera = QString(QChar(u'A' + i % 3));
        c.circled = i % 3 != 0;
        c.timecode = QStringLiteral("10:00:00:00");
        list.append(std::move(c));
    }
    return list;
}

// Every clip's record: its list item with a proxy on this machine where nobody answers, so that
// the pages near the one shown make a player.
class BigProjectClips : public test_support::EmptyClipsRepository
{
public:
    explicit BigProjectClips(const QList<ClipBasic> &clips)
    {
        for (const ClipBasic &clip : clips)
            m_clips.insert(clip.name, clip);
    }
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &, const QString &name) override
    {
        ++m_followed;
        const ClipBasic item = m_clips.value(name);
        browser::ClipWithDetails clip = browser::ClipWithDetails::fromJson(item.toJson());
        clip.h264 = QStringLiteral("http://127.0.0.1:9/") + name + QStringLiteral(".mp4");
        return async::Stream<std::optional<browser::ClipWithDetails>>::value(clip);
    }
    int followed() const { return m_followed; }

private:
    QHash<QString, ClipBasic> m_clips;
    int m_followed = 0;
};

// The pages' services: the clips state holder with the page's clips, the project, the records.
class BigProjectScreens : public app::Screens
{
public:
    explicit BigProjectScreens(const QList<ClipBasic> &clips)
        : m_records(clips)
        , m_project(projects::Project::empty())
    {
        m_project.id = kProjectId;
        m_project.name = QStringLiteral("Big project");
        m_project.permissions = { users::Permission::user, users::Permission::dailies,
            users::Permission::metadata, users::Permission::comments,
            users::Permission::uncircled };
    }

    void show(const QList<ClipBasic> &clips, int scenes, int dates)
    {
        m_state.emit(browser::ClipsState::loaded(clips, {}, {},
            browser::Counter { scenes, dates, int(clips.size()) }));
    }
    int followed() const { return m_records.followed(); }

    browser::ClipsPageModel *clipsPage(QObject *owner, const QString &scene, const QVariant &date,
        const QStringList &cameras) override
    {
        browser::ClipsPageModel::Sources s;
        s.clips = &m_state;
        s.filter = [](const browser::Filter &) {};
        s.sort = [](browser::SortClipsBy) {};
        s.project = [this] { return m_project; };
        s.projectChanges = &m_projectChanges;
        s.showUncircled = [] { return true; };
        s.repository = &m_records;
        browser::ClipsPageModel::Arguments arguments;
        if (!scene.isEmpty())
            arguments.scene = scene;
        if (date.isValid())
            arguments.date = date.toString();
        arguments.cameras = cameras;
        return new browser::ClipsPageModel(std::move(s), std::move(arguments), owner);
    }

    browser::ClipDetailPageModel *clipDetailPage(QObject *owner) override
    {
        browser::ClipDetailPageModel::Sources s;
        s.project = [this] { return m_project; };
        s.projectChanges = &m_projectChanges;
        s.user = [] {
            users::UserInfo me;
            me.id = QStringLiteral("u1");
            return me;
        };
        s.clips = &m_records;
        s.database = &m_database;
        s.playerSettings = playerSettings();
        return new browser::ClipDetailPageModel(std::move(s), owner);
    }

private:
    BigProjectClips m_records;
    test_support::EmptyDatabaseRepository m_database;
    projects::Project m_project;
    state::ChangeNotifier m_projectChanges;
    state::Cubit<browser::ClipsState> m_state { browser::ClipsState::initial() };
};

// What the whole run shares: the project, the server, the cache, one engine and one window.
struct Stage {
    ThumbnailServer server;
    QList<ClipBasic> clips = makeClips(server);
    QTemporaryDir folder;
    std::optional<browser::ThumbnailCache> cache;
    std::optional<BigProjectScreens> screens;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *holder = nullptr;

    // Made on first use; main() ends it before the application.
    static std::unique_ptr<Stage> &instance()
    {
        static std::unique_ptr<Stage> stage;
        return stage;
    }
    static Stage &get()
    {
        if (!instance())
            instance() = std::make_unique<Stage>();
        return *instance();
    }

    Stage()
    {
        browser::ThumbnailCache::Options options;
        options.folder = folder.path();
        options.resolve = [](QString address) -> QCoro::Task<QString> {
            throw std::runtime_error("no object storage here: " + address.toStdString());
            co_return QString();
        };
        cache.emplace(std::move(options));
        browser::ThumbnailCache::setInstance(&*cache);
        screens.emplace(clips);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
Window {
    width: 1600; height: 900; visible: true; color: "black"
    Item { objectName: "holder"; anchors.fill: parent }
}
)"),
            QUrl(QStringLiteral("qrc:/bench/ClipsPageWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qFatal("%s", qPrintable(component.errorString()));
        holder = window->findChild<QQuickItem *>(QStringLiteral("holder"));
        // As the program's embedded view does: what QML makes asynchronously (the views' buffered
        // delegates, asynchronous loaders) is made between the window's frames.
        engine.setIncubationController(window->incubationController());
        until([this] { return window->isExposed(); }, std::chrono::seconds(10));
    }
    ~Stage() { browser::ThumbnailCache::setInstance(nullptr); }

    void resize(QSize size)
    {
        if (window->size() == size)
            return;
        window->resize(size);
        until([&] { return holder->size() == QSizeF(size); }, std::chrono::seconds(10));
    }

    QList<ClipBasic> where(const std::function<bool(const ClipBasic &)> &keep) const
    {
        QList<ClipBasic> out;
        for (const ClipBasic &clip : clips)
            if (keep(clip))
                out.append(clip);
        return out;
    }
};

// The resident memory once the script engine has collected its garbage, the loop has had a
// moment and freed memory has gone back to the system.
long quietRssKb(QQmlEngine &engine)
{
    engine.collectGarbage();
    pause(std::chrono::milliseconds(500));
    malloc_trim(0);
    return bench::statusKb("VmRSS");
}

// Whether `shown` came to hold within `limit` and the window then showed a frame.
bool frameAfter(QQuickWindow &window, const std::function<bool()> &shown,
    std::chrono::milliseconds limit)
{
    if (!until(shown, limit))
        return false;
    bool swapped = false;
    const QMetaObject::Connection next = QObject::connect(&window, &QQuickWindow::frameSwapped,
        &window, [&] { swapped = true; }, Qt::QueuedConnection);
    window.update();
    until([&] { return swapped; }, std::chrono::seconds(10));
    QObject::disconnect(next);
    return swapped;
}

// Items under `item` (the visual tree) that `match`.
int countItems(QQuickItem *item, const std::function<bool(QQuickItem *)> &match)
{
    int n = match(item) ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        n += countItems(child, match);
    return n;
}

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

struct Opened {
    double firstCardsMs = 0;
    double longestFrameMs = 0;
    double picturesMs = 0;
    double widenedMs = 0;
    int cards = 0;
    int pages = 0;
    long addedKb = 0;
    long leftKb = 0;
    QString error;
};

// Opens the page the QML text makes (in the window, at its size, before it completes), waits
// until its first cards are on screen and the pictures shown are in, then a second more; then
// closes it.
Opened openPage(const QByteArray &qml, bool hasCards, bool widen)
{
    Stage &stage = Stage::get();
    Opened result;
    stage.resize(widen ? QSize(800, 900) : QSize(1600, 900));
    const long before = quietRssKb(stage.engine);

    // The longest time between two turns of the event loop.
    QElapsedTimer sinceTurn;
    double longest = 0;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.start();
    });

    QElapsedTimer clock;
    clock.start();
    sinceTurn.start();
    turns.start();
    QQmlComponent component(&stage.engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Page.qml")));
    auto *page = qobject_cast<QQuickItem *>(component.beginCreate(stage.engine.rootContext()));
    if (!page) {
        result.error = component.errorString();
        return result;
    }
    component.setInitialProperties(
        page, { { QStringLiteral("screens"), QVariant::fromValue<QObject *>(&*stage.screens) } });
    page->setParentItem(stage.holder);
    page->setSize(stage.holder->size());
    component.completeCreate();

    QQuickItem *grid = nullptr;
    auto cardShown = [&] {
        if (!hasCards)
            return true;
        if (!grid)
            grid = findItem(page, QStringLiteral("clipsGrid"));
        QQuickItem *first = grid ? findItem(grid, QStringLiteral("ClipCard-0")) : nullptr;
        return first && first->isVisible() && first->width() > 0;
    };
    if (!frameAfter(*stage.window, cardShown, std::chrono::seconds(30))) {
        result.error = QStringLiteral("no cards on screen within 30 s");
        delete page;
        return result;
    }
    result.firstCardsMs = double(clock.nsecsElapsed()) / 1e6;

    // The window widens: the clip detail pager comes beside the grid, on its first page.
    if (widen) {
        QElapsedTimer widening;
        widening.start();
        stage.resize(QSize(1600, 900));
        auto pagerShown = [&] {
            QQuickItem *pager = findItem(page, QStringLiteral("clipPager"));
            auto *current = pager ? pager->property("currentItem").value<QQuickItem *>() : nullptr;
            return current && current->width() > 1;
        };
        if (!frameAfter(*stage.window, pagerShown, std::chrono::seconds(60))) {
            result.error = QStringLiteral("no pager on screen within 60 s of widening");
            delete page;
            return result;
        }
        result.widenedMs = double(widening.nsecsElapsed()) / 1e6;
    }

    // The pictures of the cards in the window.
    auto picturesIn = [&] {
        if (!grid)
            return true;
        const QRectF view(0, grid->property("contentY").toDouble(), grid->width(), grid->height());
        bool all = true;
        countItems(grid, [&](QQuickItem *item) {
            if (item->objectName() != QStringLiteral("clipImagePicture"))
                return false;
            const QRectF box = item->mapRectToItem(
                grid->property("contentItem").value<QQuickItem *>(), item->boundingRect());
            if (box.intersects(view) && item->property("status").toInt() == 2 /* Loading */)
                all = false;
            return false;
        });
        return all;
    };
    until(picturesIn, std::chrono::seconds(30));
    result.picturesMs = double(clock.nsecsElapsed()) / 1e6;
    pause(std::chrono::milliseconds(1000));
    turns.stop();
    result.longestFrameMs = longest;
    result.cards = countItems(page, [](QQuickItem *item) {
        return item->objectName().startsWith(QStringLiteral("ClipCard-"));
    });
    result.pages = countItems(page, [](QQuickItem *item) {
        return item->objectName() == QStringLiteral("clipDetail");
    });
    result.addedKb = quietRssKb(stage.engine) - before;

    delete page;
    result.leftKb = quietRssKb(stage.engine) - before;
    return result;
}

QByteArray clipsPageQml(const QString &scene, const QString &date)
{
    return QStringLiteral(R"(
import QtQuick
import Kestrane
ClipsPage { scene: "%1"; %2 cameras: ["A", "B", "C"] }
)")
        .arg(scene, date.isEmpty() ? QString() : QStringLiteral("date: \"%1\";").arg(date))
        .toUtf8();
}

const QByteArray kBarePage = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
Page {
    property QtObject screens
    objectName: "clipsGrid"
    Label { objectName: "ClipCard-0"; anchors.centerIn: parent; text: "A bare page" }
}
)");

std::optional<double> g_sceneAddedMb;

// Opens the page once unmeasured (the QML is compiled, the pictures are in the disk cache), then
// once per iteration.
void measure(benchmark::State &state, const QList<ClipBasic> &clips, const QByteArray &qml,
    bool hasCards, std::optional<double> *keepAdded = nullptr, bool widen = false)
{
    Stage &stage = Stage::get();
    stage.screens->show(clips, clips.size() > 2 ? kScenes : 1, clips.size() > 2 ? kDays : 1);
    if (const Opened warm = openPage(qml, hasCards, widen); !warm.error.isEmpty()) {
        state.SkipWithError(qPrintable(warm.error));
        return;
    }
    Opened worst;
    double addedMb = 0;
    double leftMb = 0;
    double picturesMs = 0;
    double widenedMs = 0;
    int followedBefore = stage.screens->followed();
    for (auto _ : state) {
        const Opened opened = openPage(qml, hasCards, widen);
        if (!opened.error.isEmpty()) {
            state.SkipWithError(qPrintable(opened.error));
            return;
        }
        state.SetIterationTime(opened.firstCardsMs / 1000.0);
        worst.firstCardsMs = std::max(worst.firstCardsMs, opened.firstCardsMs);
        worst.longestFrameMs = std::max(worst.longestFrameMs, opened.longestFrameMs);
        worst.cards = std::max(worst.cards, opened.cards);
        worst.pages = std::max(worst.pages, opened.pages);
        picturesMs = std::max(picturesMs, opened.picturesMs);
        widenedMs = std::max(widenedMs, opened.widenedMs);
        addedMb += double(opened.addedKb) / 1024.0;
        leftMb += double(opened.leftKb) / 1024.0;
    }
    const double n = double(state.iterations());
    state.counters["clips"] = double(clips.size());
    state.counters["worst_first_cards_ms"] = worst.firstCardsMs;
    state.counters["pictures_ms"] = picturesMs;
    if (widen)
        state.counters["worst_widened_ms"] = widenedMs;
    state.counters["longest_frame_ms"] = worst.longestFrameMs;
    state.counters["cards"] = worst.cards;
    state.counters["pages"] = worst.pages;
    state.counters["records_followed"] = double(stage.screens->followed() - followedBefore) / n;
    state.counters["rss_added_MB"] = addedMb / n;
    state.counters["rss_left_MB"] = leftMb / n;
    if (keepAdded)
        *keepAdded = addedMb / n;
    if (!keepAdded && !widen && clips.size() > 100 && g_sceneAddedMb)
        state.counters["added_vs_scene_MB"] = addedMb / n - *g_sceneAddedMb;
}

void BarePage(benchmark::State &state)
{
    measure(state, {}, kBarePage, false);
}

void DemoDayOf2Clips(benchmark::State &state)
{
    Stage &stage = Stage::get();
    const QString day = stage.clips.first().date;
    QList<ClipBasic> two = stage.where([&](const ClipBasic &c) { return c.date == day; });
    two = two.mid(0, 2);
    measure(state, two, clipsPageQml(QString(), day), true);
}

void SceneOf40Clips(benchmark::State &state)
{
    Stage &stage = Stage::get();
    const QList<ClipBasic> scene
        = stage.where([](const ClipBasic &c) { return c.scene == QStringLiteral("7"); });
    measure(state, scene, clipsPageQml(QStringLiteral("7"), QString()), true, &g_sceneAddedMb);
}

void DayOf500Clips(benchmark::State &state)
{
    Stage &stage = Stage::get();
    const QString day = stage.clips.first().date;
    const QList<ClipBasic> clips = stage.where([&](const ClipBasic &c) { return c.date == day; });
    measure(state, clips, clipsPageQml(QString(), day), true);
}

// The day opened in a narrow window, which then widens ("worst_widened_ms": from the widening
// to the first frame with the pager's page).
void DayOf500ClipsWidened(benchmark::State &state)
{
    Stage &stage = Stage::get();
    const QString day = stage.clips.first().date;
    const QList<ClipBasic> clips = stage.where([&](const ClipBasic &c) { return c.date == day; });
    measure(state, clips, clipsPageQml(QString(), day), true, nullptr, true);
}

void SceneOf40ClipsWidened(benchmark::State &state)
{
    Stage &stage = Stage::get();
    const QList<ClipBasic> scene
        = stage.where([](const ClipBasic &c) { return c.scene == QStringLiteral("7"); });
    measure(state, scene, clipsPageQml(QStringLiteral("7"), QString()), true, nullptr, true);
}

BENCHMARK(BarePage)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(DemoDayOf2Clips)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOf40Clips)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(DayOf500Clips)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOf40ClipsWidened)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(DayOf500ClipsWidened)->UseManualTime()->Iterations(kestrane::bench::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // No host but this machine: avatars come from a loopback port where nothing listens.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    if (!qEnvironmentVariableIsSet("KESTRANE_AVATAR_SERVICE_URL"))
        qputenv("KESTRANE_AVATAR_SERVICE_URL", QByteArrayLiteral("http://127.0.0.1:9/avatar/"));
    QGuiApplication app(argc, argv);
    test_support::loadEnglishTexts();
    benchmark::Initialize(&argc, argv);
    const int status = bench::runBenchmarks();
    Stage::instance().reset();
    return status;
}
