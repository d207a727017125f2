/*
 * Gathers the project, user, projects and clips sources into one decision about what the home page
 * shows, and carries out the actions taken from it. Notifiers lead to readProject(),
 * readProjects() or straight to decide(), which builds a fresh HomeInputs, refills the two grids
 * and signals if the outcome differs. The project and the project count are cached between passes,
 * while the clips, the chosen id and the second-factor flag are asked for each time. Opening a day
 * or a scene goes through the coroutine open(), which sets the filter before the page.
 */
#include "features/browser/home_page_model.h"

#include "async/tasks.h"
#include "features/browser/zen_mode.h"
#include "state/change_notifier.h"
#include "state/set_if_changed.h"

namespace kestrane::browser
{

// Members are initialised in their declared order, so m_sources already holds the moved-in sources
// when m_dates takes localeName from it. Reading the parameter there would find a moved-from
// object.
HomePageModel::HomePageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_dates(new DateListModel(m_sources.localeName, this))
    , m_scenes(new SceneListModel(this))
{
    bins::BinsPageModel::Sources binSources;
    binSources.project = m_sources.project;
    binSources.projectChanges = m_sources.changes;
    binSources.userId = m_sources.userId;
    binSources.userChanges = m_sources.userChanges;
    binSources.repository = m_sources.binsRepository;
    binSources.navigator = m_sources.navigator;
    m_bins = new bins::BinsPageModel(std::move(binSources), this);

    if (m_sources.changes)
        connect(
            m_sources.changes, &state::ChangeNotifier::changed, this, &HomePageModel::readProject);
    // A new choice changes no project data yet, just whether the cached project is still the
    // chosen one, so it goes straight to decide().
    if (m_sources.chosenChanges)
        connect(
            m_sources.chosenChanges, &state::ChangeNotifier::changed, this, &HomePageModel::decide);
    if (m_sources.userChanges)
        connect(m_sources.userChanges, &state::ChangeNotifier::changed, this, &HomePageModel::decide);
    if (m_sources.projects)
        connect(m_sources.projects, &state::CubitBase::stateChanged, this,
            &HomePageModel::readProjects);
    if (m_sources.clips)
        connect(m_sources.clips, &state::CubitBase::stateChanged, this, &HomePageModel::decide);
    if (m_sources.fullScreenChanges)
        connect(m_sources.fullScreenChanges, &state::ChangeNotifier::changed, this,
            &HomePageModel::fullScreenChanged);
    // The first reading takes whatever projects state is current.
    if (m_sources.projects)
        if (const auto *loaded
            = m_sources.projects->state().as<projects::ProjectsState::LoadSuccess>())
            m_projectCount = int(loaded->projects.size());
    readProject();
    // readProject() decides only when the project differs from the empty one held at the start, so
    // this call covers a page that begins with no project.
    decide();
}

HomePageModel::~HomePageModel() = default;

bool HomePageModel::admin() const
{
    return m_project.permissions.contains(users::Permission::admin);
}

double HomePageModel::aspectRatio() const
{
    return cellAspectRatio(m_project, true);
}

bool HomePageModel::clipsLoaded() const
{
    return m_sources.clips && m_sources.clips->state().is<ClipsState::Loaded>();
}

bool HomePageModel::fullScreen() const
{
    return m_sources.fullScreen && m_sources.fullScreen();
}

// Maps by name and not by cast, so the two enums need not keep the same order.
HomePageModel::Content HomePageModel::contentOf(HomeContent content)
{
    switch (content) {
    case HomeContent::Lock:
        return Content::Lock;
    case HomeContent::Empty:
        return Content::Empty;
    case HomeContent::NoProject:
        return Content::NoProject;
    case HomeContent::NoProjectId:
        return Content::NoProjectId;
    case HomeContent::BinsOnly:
        return Content::BinsOnly;
    case HomeContent::NoClips:
        return Content::NoClips;
    case HomeContent::OneDay:
        return Content::OneDay;
    case HomeContent::Days:
        return Content::Days;
    case HomeContent::Tabs:
        return Content::Tabs;
    }
    return Content::Empty;
}

void HomePageModel::readProject()
{
    projects::Project project
        = m_sources.project ? m_sources.project() : projects::Project::empty();
    // A notification that leaves the project equal stops here, with no signal and no new decision.
    if (!state::setIfChanged(m_project, std::move(project)))
        return;
    Q_EMIT projectChanged();
    decide();
}

void HomePageModel::readProjects()
{
    // Only a finished load changes what the page shows.
    const auto *loaded = m_sources.projects->state().as<projects::ProjectsState::LoadSuccess>();
    if (!loaded)
        return;
    m_projectCount = int(loaded->projects.size());
    decide();
}

void HomePageModel::decide()
{
    HomeInputs inputs;
    inputs.mfaRequired = m_project.mfaRequired;
    inputs.userUsesSecondFactor = m_sources.userUsesSecondFactor && m_sources.userUsesSecondFactor();
    inputs.projects = m_projectCount;
    inputs.projectId = m_project.id;
    // With "big" still in m_project and "small" chosen, the ids differ and the page goes blank. An
    // unset source means that the current project is the chosen one.
    inputs.otherProjectChosen
        = m_sources.chosenProjectId && m_sources.chosenProjectId() != m_project.id;
    inputs.dailies = m_project.permissions.contains(users::Permission::dailies);
    // Otherwise the clips stay at their initial state, which also empties both grids below.
    if (m_sources.clips && !inputs.otherProjectChosen)
        inputs.clips = m_sources.clips->state();
    const Content content = contentOf(homeContent(inputs));

    // The grids are refilled before contentChanged and even when the content stays the same, so a
    // new day shows up while the page remains on Days.
    if (const auto *loaded = inputs.clips.as<ClipsState::Loaded>()) {
        m_dates->setItems(loaded->dates);
        m_scenes->setItems(loaded->scenes);
    } else {
        m_dates->setItems({});
        m_scenes->setItems({});
    }
    Date oneDay;
    if (content == Content::OneDay) {
        // OneDay is returned only for loaded clips with exactly one date, so neither the pointer
        // nor first() needs a check.
        oneDay = inputs.clips.as<ClipsState::Loaded>()->dates.first();
        // The one-day layout shows that day's clips, with the user's choice of uncircled takes
        // like every other way into a day.
        Filter filter;
        filter.date = oneDay.date;
        filter.showUncircled = m_sources.showUncircled ? m_sources.showUncircled() : true;
        // The filter is sent on each pass that ends in OneDay. A clips holder that emitted again
        // for an equal filter would bring control back here without end.
        if (m_sources.filter)
            m_sources.filter(filter);
    }
    // The day is compared too: going from one single-day project to another keeps OneDay, but
    // oneDayDate and oneDayCameras must still notify.
    if (content == m_content && oneDay == m_oneDay)
        return;
    m_content = content;
    m_oneDay = oneDay;
    Q_EMIT contentChanged();
}

void HomePageModel::openProjects()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("projects"));
}

void HomePageModel::addProject()
{
    if (m_sources.navigator)
        m_sources.navigator->go(QStringLiteral("/projects/createNewProject"));
}

void HomePageModel::showDemoProject()
{
    if (m_sources.navigator)
        m_sources.navigator->go(QStringLiteral("/demo"));
}

QUrl HomePageModel::documentationUrl() const
{
    return help::httpsUrl(help::webSiteHost(), QStringLiteral("/docs/uploading"));
}

void HomePageModel::openDocumentation()
{
    if (m_sources.launchUrl)
        m_sources.launchUrl(documentationUrl());
}

void HomePageModel::sort(int order)
{
    // The order is a plain int, so it is checked before the cast; -1 or 3 does nothing.
    if (order >= 0 && order <= 2 && m_sources.sort)
        m_sources.sort(static_cast<SortClipsBy>(order));
}

void HomePageModel::tabTapped()
{
    if (m_sources.zenMode)
        m_sources.zenMode->disableWithTimer();
}

void HomePageModel::openDay(int row)
{
    if (row < 0 || row >= m_dates->rowCount())
        return;
    const Date &day = m_dates->at(row);
    Filter filter;
    filter.date = day.date;
    filter.showUncircled = m_sources.showUncircled ? m_sources.showUncircled() : true;
    // open() takes the route and the filter by value, since setting the filter can refill m_dates
    // and leave `day` dangling.
    async::startDetached(open({ std::nullopt, day.date, day.cameras }, filter));
}

void HomePageModel::openScene(int row)
{
    if (row < 0 || row >= m_scenes->rowCount())
        return;
    const Scene &scene = m_scenes->at(row);
    Filter filter;
    filter.scene = scene.name;
    filter.showUncircled = m_sources.showUncircled ? m_sources.showUncircled() : true;
    async::startDetached(open({ scene.name, std::nullopt, scene.cameras }, filter));
}

QCoro::Task<void> HomePageModel::open(ClipsRoute route, Filter filter)
{
    if (m_sources.filter)
        m_sources.filter(filter);
    QPointer<ZenMode> zen = m_sources.zenMode;
    if (zen)
        zen->disableWithTimer();
    if (m_sources.openClips) {
        // The callable is copied into the coroutine frame so that it outlives the wait even if
        // this model is destroyed. After the wait only locals are touched, and the QPointer turns
        // null if the zen mode is gone.
        OpenClipsPage openClips = m_sources.openClips;
        co_await openClips(route);
    }
    if (zen)
        zen->disableWithTimer();
}

} // namespace kestrane::browser
