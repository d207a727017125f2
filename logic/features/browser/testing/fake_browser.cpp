/*
 * Builds real page models over in-memory sources and writes what they ask for into one ordered
 * list of texts. State goes in through the load and set methods, which emit on cubits or notify
 * listeners; the models read it through pointers to the same members and through lambdas that look
 * at the current value on each call. Those pointers and lambdas refer to this object, so it has to
 * outlive the models. Filters, sorts and deletions are recorded without being applied to the clips
 * state.
 */
#include "features/browser/testing/fake_browser.h"

#include "app/clips_page_arguments.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/clips_page_model.h"
#include "features/browser/dailies_search_delegate.h"
#include "features/browser/home_page_model.h"

#include <QQmlEngine>

#include <stdexcept>

namespace kestrane::test_support
{

using browser::ClipBasic;
using browser::ClipsState;
using browser::Filter;

FakeBrowser::FakeBrowser(QObject *parent)
    : RecordingScreens(parent)
    , m_project(projects::Project::empty())
{
    m_project.id = QStringLiteral("p1");
    m_project.name = QStringLiteral("Northern Lights");
    m_project.client = QStringLiteral("Brennholt Pictures");
    setPermissions();
}

FakeBrowser::~FakeBrowser() = default;

void FakeBrowser::clear()
{
    forgetRecord();
    Q_EMIT changed();
}

// The list is built anew each time, so a right that was switched off goes away. Projects already
// emitted by loadProjects are copies and keep the rights they had then.
void FakeBrowser::setPermissions()
{
    m_project.permissions = { users::Permission::user, users::Permission::uncircled };
    if (m_dailies)
        m_project.permissions.append(users::Permission::dailies);
    if (m_admin)
        m_project.permissions.append(users::Permission::admin);
    m_projectChanges.notifyListeners();
}

void FakeBrowser::setAdmin(bool admin)
{
    m_admin = admin;
    setPermissions();
    Q_EMIT changed();
}

void FakeBrowser::setDailies(bool dailies)
{
    m_dailies = dailies;
    setPermissions();
    Q_EMIT changed();
}

// The rights stay as they were. Bins loaded earlier were fed under the old id, so a test that
// changes the id loads its bins afterwards.
void FakeBrowser::setProject(const QString &id, const QString &name, const QString &client)
{
    m_project.id = id;
    m_project.name = name;
    m_project.client = client;
    m_projectChanges.notifyListeners();
}

// Emits copies of the current project, all with the same id. Zero gives a loaded but empty list,
// which is a different state from never having loaded.
void FakeBrowser::loadProjects(int count)
{
    QList<projects::Project> list;
    for (int i = 0; i < count; ++i)
        list.append(m_project);
    m_projects.emit(projects::ProjectsState::loadSuccess(list));
}

void FakeBrowser::loadBins(const QStringList &names)
{
    QList<bins::Bin> list;
    for (const QString &name : names) {
        bins::Bin bin;
        bin.id = QStringLiteral("bin-") + name;
        bin.name = name;
        list.append(bin);
    }
    // The feed is keyed by project and user: "u1" has to match the userId that homePage gives its
    // model.
    m_bins.feed(m_project.id, QStringLiteral("u1")).add(list);
}

browser::ClipDetailPageModel *FakeBrowser::clipDetailPage(QObject *owner)
{
    browser::ClipDetailPageModel::Sources s;
    // With this object as the repository, the page's requests for a record arrive at clip() below
    // and are counted there.
    s.clips = this;
    s.playerSettings = playerSettings();
    return new browser::ClipDetailPageModel(std::move(s), owner);
}

async::Stream<std::optional<browser::ClipWithDetails>> FakeBrowser::clip(
    const QString &, const QString &)
{
    ++m_recordsFollowed;
    Q_EMIT changed();
    return {};
}

void FakeBrowser::loadClips(int count, int days, int scenes)
{
    QList<ClipBasic> list;
    // The values follow from the index alone, so tests can predict them: with loadClips(40, 4, 6),
    // i = 7 gives A008, circled, camera B, 20230318, scene 2, take 2.
    for (int i = 0; i < count; ++i) {
        ClipBasic c;
        c.name = QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        c.thumb = QString();
        c.circled = i % 3 != 2;
        c.camera = i % 2 ? QStringLiteral("B") : QStringLiteral("A");
        // Days cycle from the 15th, and up to 17 of them stay within March. The max keeps the
        // remainder defined when days is 0.
        c.date
            = QStringLiteral("202303%1").arg(15 + i % std::max(1, days), 2, 10, QLatin1Char('0'));
        if (scenes > 0) {
            c.scene = QString::number(1 + i % scenes);
            c.shot = QStringLiteral("1");
            // The take goes up after each full round of the scenes, so clips of the same scene get
            // different takes: with 6 scenes, i = 0 is scene 1 take 1 and i = 6 is scene 1 take 2.
            c.take = QString::number(1 + i / std::max(1, scenes));
        }
        list.append(c);
    }
    // Taking dates and scenes from the browser's own extraction keeps both lists, and the counts
    // made from them, in agreement with the clips.
    QList<browser::Date> dates = browser::clip_lists::extractDates(list);
    QList<browser::Scene> sceneList = browser::clip_lists::extractScenes(list);
    m_clips.emit(ClipsState::loaded(list, sceneList, dates,
        browser::Counter { int(sceneList.size()), int(dates.size()), int(list.size()) }));
}

void FakeBrowser::loadNamed(const QStringList &names)
{
    QList<ClipBasic> list;
    for (const QString &name : names) {
        ClipBasic c;
        c.name = name;
        c.circled = true;
        c.camera = QStringLiteral("A");
        c.date = QStringLiteral("20230315");
        list.append(c);
    }
    m_clips.emit(ClipsState::loaded(list, {}, browser::clip_lists::extractDates(list),
        browser::Counter { 0, 1, int(list.size()) }));
}

namespace
{

QString filterText(const Filter &f)
{
    return QStringLiteral("filter:") + f.date.value_or(QString()) + QLatin1Char('/')
        + f.scene.value_or(QString()) + QLatin1Char('/')
        + (f.cameras ? f.cameras->join(QLatin1Char(',')) : QStringLiteral("*")) + QLatin1Char('/')
        + (f.showUncircled.value_or(true) ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

browser::HomePageModel *FakeBrowser::homePage(QObject *owner)
{
    browser::HomePageModel::Sources s;
    s.project = [this] { return m_project; };
    s.changes = &m_projectChanges;
    s.userUsesSecondFactor = [] { return false; };
    s.userId = [] { return QStringLiteral("u1"); };
    s.userChanges = &m_userChanges;
    // Shares an empty owner, so the pointer refers to this object without owning it, and releasing
    // the model's navigator does not delete the fake.
    s.navigator = std::shared_ptr<navigation::INavigator>(std::shared_ptr<void>(), this);
    s.projects = &m_projects;
    s.clips = &m_clips;
    s.filter = [this](const Filter &f) { record(filterText(f)); };
    s.sort
        = [this](browser::SortClipsBy order) { record(QStringLiteral("sort:%1").arg(int(order))); };
    s.showUncircled = [this] { return m_showUncircled; };
    s.zenMode = zenModeService();
    s.binsRepository = &m_bins;
    // Records the scene, or the date when there is no scene, and finishes at once without opening
    // a page.
    s.openClips = [this](const browser::ClipsRoute &route) -> QCoro::Task<void> {
        record(QStringLiteral("open:") + route.scene.value_or(route.date.value_or(QString())));
        co_return;
    };
    s.localeName = [] { return QStringLiteral("en_US"); };
    s.launchUrl = [this](const QUrl &url) { record(QStringLiteral("url:") + url.toString()); };
    return new browser::HomePageModel(std::move(s), owner);
}

browser::ClipsPageModel *FakeBrowser::clipsPage(
    QObject *owner, const QString &scene, const QVariant &date, const QStringList &cameras)
{
    browser::ClipsPageModel::Sources s;
    s.clips = &m_clips;
    s.filter = [this](const Filter &f) { record(filterText(f)); };
    s.sort
        = [this](browser::SortClipsBy order) { record(QStringLiteral("sort:%1").arg(int(order))); };
    s.project = [this] { return m_project; };
    s.projectChanges = &m_projectChanges;
    s.showUncircled = [this] { return m_showUncircled; };
    // The one setting is shared by the home page, the clips page and the search, and changes here
    // without a notification.
    s.setShowUncircled = [this](bool v) { m_showUncircled = v; };
    s.repository = this;
    s.localeName = [] { return QStringLiteral("en_US"); };
    // Stands for a detail page that is left at once with m_detailResult. A row outside the list is
    // still recorded, as "detail:" without a name.
    s.openClipDetail = [this](const browser::ClipList &clips, int row) -> QCoro::Task<QVariant> {
        record(QStringLiteral("detail:")
            + (row >= 0 && row < clips.size() ? clips.at(row).name : QString()));
        co_return m_detailResult;
    };
    s.fullScreen = [this] { return m_fullScreen; };
    s.fullScreenChanges = &m_fullScreenChanges;
    // The switch comes before the record, so the text carries the new value.
    s.toggleFullScreen = [this] {
        setFullScreen(!m_fullScreen);
        record(
            m_fullScreen ? QStringLiteral("fullScreen:true") : QStringLiteral("fullScreen:false"));
    };
    return new browser::ClipsPageModel(
        std::move(s), app::clipsPageArguments(scene, date, cameras), owner);
}

browser::DailiesSearchDelegate *FakeBrowser::dailiesSearch(QObject *owner)
{
    browser::DailiesSearchDelegate::Sources s;
    s.clips = &m_clips;
    s.filter = [this](const Filter &f) { record(filterText(f)); };
    s.showUncircled = [this] { return m_showUncircled; };
    s.searchHistory = [this] { return m_history; };
    // Removing before prepending moves a repeated entry to the front instead of listing it twice:
    // adding b to a, b gives b, a.
    s.addSearchHistoryEntry = [this](const QString &entry) {
        m_history.removeAll(entry);
        m_history.prepend(entry);
    };
    s.zenMode = zenModeService();
    // Unlike on the home page, the cameras are recorded too, as in "open:2/A,B", and a date is
    // not.
    s.openClips = [this](const browser::ClipsRoute &route) -> QCoro::Task<void> {
        record(QStringLiteral("open:") + route.scene.value_or(QString()) + QLatin1Char('/')
            + route.cameras.join(QLatin1Char(',')));
        co_return;
    };
    return new browser::DailiesSearchDelegate(std::move(s), owner);
}

// An unchanged value notifies nobody. The new value is stored first, so listeners that read it
// back see it; the notifier serves the clips page's model and the signal serves the QML property.
void FakeBrowser::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    m_fullScreenChanges.notifyListeners();
    Q_EMIT changed();
}

void FakeBrowser::popPage(const QVariant &)
{
    record(QStringLiteral("pop"));
}

// With a failure text set, the task ends with that error and nothing is recorded. On success the
// names are recorded in the order given, and the clips stay in the state until a test loads
// others.
QCoro::Task<void> FakeBrowser::deleteClips(QString, QList<ClipBasic> clips)
{
    if (!m_failDeletions.isEmpty())
        throw std::runtime_error(m_failDeletions.toStdString());
    QStringList names;
    for (const ClipBasic &c : clips)
        names.append(c.name);
    record(QStringLiteral("delete:") + names.join(QLatin1Char(',')));
    co_return;
}

} // namespace kestrane::test_support

static void registerFakeBrowser()
{
    qmlRegisterType<kestrane::test_support::FakeBrowser>("KestraneTesting", 1, 0, "FakeBrowser");
}

// Runs as the application object is constructed, so the type is registered before a test's QML can
// import it.
Q_COREAPP_STARTUP_FUNCTION(registerFakeBrowser)
