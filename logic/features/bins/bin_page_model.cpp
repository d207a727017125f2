/*
 * Feeds the bin's page from the sources it is given. The project and the user are copied at
 * construction and again at each change notice, so getters read the copies, while the bin, its
 * state name and the pager are looked up in the cubit at each call. Clips take their own path:
 * each state that has a list refills m_clips, and the page then addresses clips by row through
 * clipAt. Operations go back to the cubit or the navigator, and writes run detached, so the page
 * never waits for them.
 */
#include "features/bins/bin_page_model.h"

#include <QQmlEngine>

#include "async/tasks.h"
#include "features/authentication/refusal_notice.h"
#include "state/change_notifier.h"

#include <QQmlEngine>

#include <cmath>

namespace kestrane::bins
{

int BinPageLayout::columnsFor(double width)
{
    // A width of 285 gives 1.5 and so 2 columns; 94 gives about 0.49, which rounds to 0 and is
    // raised to 1, so the grid never gets zero columns.
    return std::max(1, static_cast<int>(std::round(width / 190.0)));
}

double BinPageLayout::editorSheetWidth(double windowWidth)
{
    // The two are equal at a window width of 1600; below that the sheet stays at 400.
    return std::max(400.0, windowWidth / 4.0);
}

double BinPageLayout::cellAspectRatio(const projects::Project &project)
{
    const double ratio = project.aspectRatioThumbnails.value_or(project.aspectRatio);
    // Scaling by 100 before rounding keeps two decimals: 1.7777 becomes 177.77, then 178, then
    // 1.78.
    return std::round(ratio * 100.0) / 100.0;
}

BinPageModel::BinPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.project)
        m_project = m_sources.project();
    if (m_sources.user)
        m_user = m_sources.user();
    if (m_sources.projectChanges)
        connect(m_sources.projectChanges, &state::ChangeNotifier::changed, this, [this] {
            // The copy is renewed before the signal, because bindings read the getters again as
            // soon as it is emitted.
            m_project = m_sources.project();
            Q_EMIT projectChanged();
        });
    if (m_sources.userChanges)
        connect(m_sources.userChanges, &state::ChangeNotifier::changed, this, [this] {
            m_user = m_sources.user();
            Q_EMIT userChanged();
        });
    if (BinCubit *cubit = m_sources.cubit) {
        connect(cubit, &state::CubitBase::stateChanged, this, &BinPageModel::onState);
        connect(cubit, &BinCubit::signedUrlStored, this, &BinPageModel::signedUrlStored);
        // The cubit may already have its clips, and no signal would come for them, so the current
        // state is taken once by hand.
        onState();
    }
}

BinPageModel::~BinPageModel()
{
    // Expires the weak pointers held by removals still under way, so that they no longer touch
    // this object.
    m_alive.reset();
}

void BinPageModel::onState()
{
    // A state without a list leaves the previous rows in place. The rows are set before the
    // signal, so whoever handles stateChanged finds clips that match the state.
    if (const QList<MovieClip> *clips = m_sources.cubit->state().clips())
        m_clips.setClips(*clips);
    Q_EMIT stateChanged();
}

QString BinPageModel::stateName() const
{
    if (!m_sources.cubit)
        return QStringLiteral("initial");
    const BinState &state = m_sources.cubit->state();
    if (state.is<BinState::Loaded>())
        return QStringLiteral("loaded");
    if (state.is<BinState::Playing>())
        return QStringLiteral("playing");
    if (state.is<BinState::PlayingFullscreen>())
        return QStringLiteral("playingFullscreen");
    // Reached by each state that is none of the three above, just as when there is no cubit.
    return QStringLiteral("initial");
}

QString BinPageModel::binName() const
{
    const Bin *bin = m_sources.cubit ? m_sources.cubit->state().bin() : nullptr;
    return bin ? bin->name : QString();
}

QString BinPageModel::binDescription() const
{
    const Bin *bin = m_sources.cubit ? m_sources.cubit->state().bin() : nullptr;
    return bin ? bin->description : QString();
}

PageController *BinPageModel::pageController() const
{
    // Null without a cubit, and in states that have no pager.
    return m_sources.cubit ? m_sources.cubit->state().pageController() : nullptr;
}

bool BinPageModel::admin() const
{
    return m_project.permissions.contains(users::Permission::admin);
}

bool BinPageModel::showWatermark() const
{
    // Both must hold: the project asks for the watermark, and this user lacks the permission to
    // hide it.
    return m_project.addWatermark
        && !m_project.permissions.contains(users::Permission::hideWatermark);
}

// Null for a row outside the list, including the -1 of a failed search. The pointer leads into
// m_clips and is good only until the next setClips, so what is needed later must be copied.
const MovieClip *BinPageModel::clipAt(int row) const
{
    const QList<MovieClip> &clips = m_clips.clips();
    return row >= 0 && row < clips.size() ? &clips[row] : nullptr;
}

QObject *BinPageModel::videoController(const QString &clipId)
{
    player::VideoController *controller
        = m_sources.cubit ? m_sources.cubit->getVideoPlayerController(clipId) : nullptr;
    // The state holder owns it: handed to a script without a parent, the script engine would
    // take it for its own and delete it when it collects garbage.
    if (controller)
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

QString BinPageModel::binLocation() const
{
    // Gives "/projects/p1/bins/b1" for project p1 and bin b1. Passing both ids to one arg() call
    // fills the places together, so a "%2" within the first id would not be replaced.
    return QStringLiteral("/projects/%1/bins/%2")
        .arg(m_sources.cubit->projectId, m_sources.cubit->binId);
}

void BinPageModel::setCurrentRow(int row)
{
    if (const MovieClip *clip = clipAt(row); clip && m_sources.cubit) {
        if (PageController *controller = pageController())
            controller->settle(row);
        m_sources.cubit->setCurrentClip(*clip);
    }
}

void BinPageModel::openClip(int row, bool wide)
{
    const MovieClip *clip = clipAt(row);
    if (!clip || !m_sources.cubit)
        return;
    const QString base = binLocation();
    // Copied before playing starts: a state change can refill m_clips and leave clip dangling.
    const QString clipId = clip->id;
    if (wide) {
        async::startDetached(m_sources.cubit->playClip(clipId));
        if (m_sources.navigator)
            m_sources.navigator->go(base + QStringLiteral("?playClipId=") + clipId);
    } else if (m_sources.navigator) {
        m_sources.navigator->go(base + QStringLiteral("/clips/") + clipId);
    }
}

void BinPageModel::selectionChanged(int count)
{
    if (!m_sources.cubit)
        return;
    // Rows are positions in the list, so a list that changed under a selection would make the
    // chosen rows mean other clips.
    if (count > 0)
        m_sources.cubit->pause();
    else
        m_sources.cubit->resume();
}

void BinPageModel::deleteClips(const QVariantList &rows)
{
    if (!m_sources.cubit)
        return;
    // The clips are copied now, while the rows still fit the list; rows outside it are skipped.
    QList<MovieClip> chosen;
    for (const QVariant &row : rows) {
        if (const MovieClip *clip = clipAt(row.toInt()))
            chosen.append(*clip);
    }
    const std::weak_ptr<int> alive = m_alive;
    // The removal can outlive both the page model and the cubit, so it holds neither: the cubit
    // through a QPointer, this object through the weak m_alive.
    auto removing = [this, alive, chosen,
                        cubit = QPointer<BinCubit>(m_sources.cubit)]() -> QCoro::Task<void> {
        if (!cubit)
            co_return;
        const bool refused = co_await authentication::tellIfRefused(cubit->deleteClips(chosen),
            QStringLiteral("You may no longer change this bin: no clip was removed."));
        // After the wait, this may be touched only if m_alive still lives. A refusal emits
        // nothing, so the page keeps its selection.
        if (!refused && !alive.expired())
            Q_EMIT clipsDeleted();
    };
    async::startDetached(removing);
}

void BinPageModel::updateClipMetadata(
    const QString &clipId, const QString &name, const QString &description)
{
    if (m_sources.cubit)
        async::startDetached(authentication::tellIfRefused(
            m_sources.cubit->updateClipMetadata(clipId, name, description),
            QStringLiteral("You may no longer change this bin: the clip's name and description "
                           "were not stored.")));
}

BinCommentsModel *BinPageModel::comments(QObject *owner, const QString &clipId)
{
    // An unknown clip id gives a row that clipAt turns into null, and the page gets no comments
    // model.
    const int row = m_clips.indexOf(clipId);
    const MovieClip *clip = clipAt(row);
    if (!clip || !m_sources.commentsRepository || !m_sources.cubit)
        return nullptr;
    return new BinCommentsModel(m_sources.commentsRepository(), *clip, m_sources.cubit->projectId,
        m_user, m_sources.commentSettings, owner);
}

BinEditModel *BinPageModel::binEditor(QObject *owner)
{
    const Bin *bin = m_sources.cubit ? m_sources.cubit->state().bin() : nullptr;
    if (!bin || !m_sources.binEditRepository)
        return nullptr;
    // Each call makes a new repository for its editor, which starts from the bin as the state has
    // it now.
    return new BinEditModel(m_sources.binEditRepository(), *bin, m_project.id, owner);
}

users::InviteUserModel *BinPageModel::inviteUser(QObject *owner)
{
    // Needs no loaded bin, only the project's copy, so unlike the editor and the comments it does
    // not return null.
    return new users::InviteUserModel(
        m_project.id, m_project.name, true, m_sources.functions, nullptr, owner);
}

void BinPageModel::leave(bool toGrid)
{
    if (!m_sources.navigator)
        return;
    // The cubit is checked first because binLocation reads the ids from it; without one, even a
    // wish for the grid leads home.
    if (toGrid && m_sources.cubit)
        m_sources.navigator->go(binLocation());
    else
        m_sources.navigator->go(QStringLiteral("/"));
}

} // namespace kestrane::bins
