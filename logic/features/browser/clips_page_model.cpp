/*
 * Joins the project, the clip states and the filter settings supplied by the sources into what a
 * clips grid shows, and passes the user's choices back. A new state or project arrives as a
 * signal, updates the members and is announced by further signals. The current list, the list in
 * the grid and the pager's list are kept apart, because a selection freezes the grid while the
 * other two move on. Rows therefore count in the grid's list, and the pager is addressed by clip
 * name. Opening a clip and deleting clips are coroutines that may outlive the object.
 */
#include "features/browser/clips_page_model.h"

#include "features/browser/clip_detail_page_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "intl/message_lookup.h"
#include "logging/logger.h"
#include "state/change_notifier.h"
#include "utils/loggers.h"
#include "utils/write_failure.h"

#include <utility>

namespace kestrane::browser
{

ClipsPageModel::ClipsPageModel(Sources sources, Arguments arguments, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_arguments(std::move(arguments))
    , m_clips(new ClipListModel(this))
    , m_selection(new utils::GridSelection(this))
{
    m_sinceMade.start();
    connect(m_selection, &utils::GridSelection::selectionChanged, this,
        &ClipsPageModel::selectionMoved);
    m_pageFilter.scene = m_arguments.scene;
    m_pageFilter.date = m_arguments.date;
    m_pageFilter.showUncircled = m_sources.showUncircled ? m_sources.showUncircled() : true;
    m_pageFilter.cameras = m_arguments.cameras;
    if (m_sources.projectChanges)
        connect(m_sources.projectChanges, &state::ChangeNotifier::changed, this,
            &ClipsPageModel::readProject);
    if (m_sources.clips)
        connect(m_sources.clips, &state::CubitBase::stateChanged, this, &ClipsPageModel::readState);
    if (m_sources.fullScreenChanges)
        connect(m_sources.fullScreenChanges, &state::ChangeNotifier::changed, this,
            &ClipsPageModel::fullScreenChanged);
    readProject();
    // readProject returns early when the project equals the empty one the member starts with, so
    // the selection's enabled state is set here for that case too.
    m_selection->setEnabled(canSelect());
    readState();
}

ClipsPageModel::~ClipsPageModel() = default;

QString ClipsPageModel::dayTitle() const
{
    if (!m_arguments.date)
        return QString();
    const QString locale = m_sources.localeName ? m_sources.localeName() : QString();
    // The namespace is needed: inside the class the plain name finds this method, which takes no
    // arguments.
    return browser::dayTitle(*m_arguments.date, locale.isEmpty() ? intl::currentLocale() : locale);
}

bool ClipsPageModel::canSelect() const
{
    return m_project.permissions.contains(users::Permission::admin)
        && !m_project.silverstackProjectId.has_value();
}

double ClipsPageModel::aspectRatio() const
{
    return cellAspectRatio(m_project, false);
}

bool ClipsPageModel::uncircledOffered() const
{
    return m_project.permissions.contains(users::Permission::uncircled);
}

bool ClipsPageModel::showUncircled() const
{
    return m_sources.showUncircled ? m_sources.showUncircled() : true;
}

QVariantList ClipsPageModel::cameraEntries() const
{
    QVariantList entries;
    for (const QString &camera : m_arguments.cameras) {
        // A filter without a camera list ticks every entry; an empty list ticks none.
        const bool checked = !m_pageFilter.cameras || m_pageFilter.cameras->contains(camera);
        entries.append(QVariantMap {
            { QStringLiteral("name"), camera }, { QStringLiteral("checked"), checked } });
    }
    return entries;
}

void ClipsPageModel::readProject()
{
    projects::Project project
        = m_sources.project ? m_sources.project() : projects::Project::empty();
    if (project == m_project)
        return;
    // Taken before m_project is replaced, because canSelect reads that member; the difference
    // shows whether the right to select was just lost.
    const bool couldSelect = canSelect();
    m_project = std::move(project);
    m_selection->setEnabled(canSelect());
    if (couldSelect && !canSelect())
        clearSelection();
    Q_EMIT projectChanged();
    Q_EMIT filterChanged();
}

// A state other than Loaded empties the current list but leaves the pager's list alone. Does not
// touch the grid while rows are selected; selectionMoved catches up when the selection ends.
void ClipsPageModel::readState()
{
    const ClipsState state = m_sources.clips ? m_sources.clips->state() : ClipsState::initial();
    const auto *loaded = state.as<ClipsState::Loaded>();
    if (!loaded) {
        m_loaded = false;
        m_current = {};
        m_sceneOrdering = false;
        if (m_selection->count() == 0)
            showClips({});
        Q_EMIT listChanged();
        return;
    }
    // A state that differs only in its counters does not disturb the pager; the first loaded state
    // after an unloaded one counts as a move even with equal clips.
    const bool listMoved = !m_loaded || m_current != loaded->clips;
    m_loaded = true;
    m_current = loaded->clips;
    if (m_pager && listMoved)
        m_pager->followList(m_current);
    m_sceneOrdering = loaded->counter.scenes >= 1;
    // While a selection exists the grid keeps its list.
    if (m_selection->count() == 0)
        showClips(m_current);
    Q_EMIT listChanged();
    if (loaded->counter.clips == 0)
        Q_EMIT projectHasNoClips();
}

void ClipsPageModel::showClips(const ClipList &clips)
{
    m_clips->setClips(clips);
    // Follows setClips, so that the selection's row limit is that of the new list.
    m_selection->setRowCount(m_clips->rowCount());
}

void ClipsPageModel::selectionMoved()
{
    // m_selecting still holds the situation before this signal, so only the step from some rows to
    // none counts as an end. It is updated before anything else runs, so a nested call made by
    // showClips does not see the same end twice.
    const bool ended = m_selecting && m_selection->count() == 0;
    m_selecting = m_selection->count() > 0;
    Q_EMIT selectionChanged();
    // The selection is over: the grid shows the latest list again.
    if (ended && m_loaded)
        showClips(m_current);
}

void ClipsPageModel::setSelection(const QList<int> &rows)
{
    m_selection->setSelection(rows);
}

void ClipsPageModel::toggle(int row)
{
    m_selection->toggle(row);
}

void ClipsPageModel::selectRange(int from, int to)
{
    m_selection->selectRange(from, to);
}

void ClipsPageModel::clearSelection()
{
    m_selection->clear();
}

// The common end of the filter choices. filterChanged comes last, so that readers of
// showUncircled, which asks the source, find the setting already stored.
void ClipsPageModel::choose(const Filter &filter)
{
    m_pageFilter = filter;
    if (m_sources.filter)
        m_sources.filter(filter);
    if (m_sources.setShowUncircled)
        m_sources.setShowUncircled(filter.showUncircled.value_or(true));
    Q_EMIT filterChanged();
}

void ClipsPageModel::chooseUncircled()
{
    Filter filter = m_pageFilter;
    // Flips the stored setting, not the page filter's copy, which is taken at construction and
    // would miss a change made elsewhere.
    filter.showUncircled = !showUncircled();
    choose(filter);
}

void ClipsPageModel::chooseCamera(const QString &camera)
{
    // Without a camera list every camera counts as ticked, so with cameras A, B and C a click on B
    // leaves A and C. A second click appends B, giving A, C, B: still an explicit list, which only
    // showAll removes.
    QStringList cameras = m_pageFilter.cameras.value_or(m_arguments.cameras);
    if (cameras.contains(camera))
        cameras.removeAll(camera);
    else
        cameras.append(camera);
    Filter filter = m_pageFilter;
    filter.cameras = cameras;
    filter.showUncircled = showUncircled();
    choose(filter);
}

void ClipsPageModel::showAll()
{
    Filter filter = m_pageFilter;
    filter.cameras.reset();
    filter.showUncircled = true;
    choose(filter);
}

void ClipsPageModel::sort(int order)
{
    // The order arrives as a plain number, so its range is checked before the cast to the enum.
    if (order < 0 || order > 2 || !m_sources.sort)
        return;
    m_sources.sort(static_cast<SortClipsBy>(order));
}

void ClipsPageModel::openClip(int row, bool wide)
{
    // While rows are selected a click opens nothing; the row check also covers a list that shrank
    // since the click.
    if (m_selection->count() > 0 || row < 0 || row >= m_clips->rowCount())
        return;
    if (wide) {
        jumpTo(m_clips->at(row).name);
        return;
    }
    async::startDetached(openDetail(m_clips->items(), row));
}

void ClipsPageModel::cardsDrawn()
{
    // exchange sets the flag and returns its old value, so only the first call gets past this
    // line.
    if (std::exchange(m_cardsDrawn, true))
        return;
    const QString page = m_arguments.scene ? QStringLiteral("scene ") + *m_arguments.scene
        : m_arguments.date                 ? QStringLiteral("day ") + *m_arguments.date
                                           : QStringLiteral("no day");
    utils::logger(utils::kClipsPageLogger)
        .info(QStringLiteral("The clips page of %1 drew its first cards after %2 ms (%3 clips)")
                  .arg(page)
                  .arg(m_sinceMade.elapsed())
                  .arg(m_clips->rowCount()));
}

// Takes the clips by value: the coroutine keeps its own copy, so the returned index still refers
// to the list that was opened, whatever the grid shows by then.
QCoro::Task<void> ClipsPageModel::openDetail(ClipList clips, int row)
{
    if (!m_sources.openClipDetail)
        co_return;
    const QPointer<ClipsPageModel> self(this);
    // Copied into the coroutine, since the page and its m_sources may be destroyed during the
    // wait.
    const auto open = m_sources.openClipDetail;
    const QVariant result = co_await open(clips, row);
    // Tells a real index 0 from a result that is no number, for which toInt also returns 0.
    bool isIndex = false;
    const int index = result.toInt(&isIndex);
    // The clip last viewed, by its name: the pager's list may have changed meanwhile.
    if (self && result.isValid() && isIndex && index >= 0 && index < clips.size())
        jumpTo(clips.at(index).name);
}

void ClipsPageModel::jumpTo(const QString &name)
{
    if (!m_pager || !m_pager->showClip(name))
        return;
    // Sends the pager's own page number, which can differ from the grid's row for the same clip.
    Q_EMIT pagerJump(m_pager->currentPage());
}

void ClipsPageModel::toggleFullScreen()
{
    if (m_sources.toggleFullScreen)
        m_sources.toggleFullScreen();
}

void ClipsPageModel::attachPager(ClipDetailPageModel *pager)
{
    m_pager = pager;
    // A pager attached before the first loaded state starts empty and receives the clips through
    // followList in readState. Null detaches the current pager.
    if (m_pager)
        m_pager->setClipList(m_loaded ? m_current : ClipList(), 0);
}

void ClipsPageModel::deleteSelected()
{
    async::startDetached(deleteSelection());
}

QCoro::Task<void> ClipsPageModel::deleteSelection()
{
    // m_deleting turns away a second call while one is waiting; the right to select is checked
    // again because the project may have changed.
    if (m_deleting || m_selection->count() == 0 || !canSelect() || !m_sources.repository)
        co_return;
    QList<ClipBasic> chosen;
    const QList<int> rows = m_selection->selection();
    // Rows are turned into clips before the wait, while they still match the grid's list.
    for (int row : rows)
        chosen.append(m_clips->at(row));
    m_deleting = true;
    m_deleteError.clear();
    Q_EMIT deletingChanged();
    const QPointer<ClipsPageModel> self(this);
    repositories::IClipsRepository *repository = m_sources.repository;
    const QString projectId = m_project.id;
    // Empty means success after the try block, which is why an error without text gets a fallback
    // below.
    QString failure;
    try {
        co_await repository->deleteClips(projectId, chosen);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Logged before the text is replaced for a refusal, so the log keeps the original
        // description.
        failure = async::describeError(error).text;
        utils::logger(utils::kClipsPageLogger)
            .severe(QStringLiteral("Could not delete clips: ") + failure, error);
        if (utils::isRefusal(error))
            failure = QStringLiteral("You may no longer delete these clips: nothing was deleted.");
        else if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    // No member may be touched after the wait until this check has passed; the catch block above
    // uses only locals.
    if (!self)
        co_return;
    m_deleting = false;
    if (!failure.isEmpty()) {
        // The selection stays as it was, so that the user can try again.
        m_deleteError = failure;
        Q_EMIT deletingChanged();
        Q_EMIT deleteFailed(failure);
        co_return;
    }
    Q_EMIT deletingChanged();
    // Ending the selection makes selectionMoved show the latest list. The count announced next
    // comes from chosen, as the selection is empty by then.
    clearSelection();
    Q_EMIT clipsDeleted(int(chosen.size()));
}

} // namespace kestrane::browser
