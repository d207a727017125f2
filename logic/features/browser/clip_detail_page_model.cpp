/*
 * Keeps a list of clips and a current page number, and hands out detail and comments models for
 * those clips. A new list passes through setClipList, which renumbers the details already handed
 * out, updates the page rows, announces the change and then settles the current page. Details
 * follow the current page through a signal, so page changes go through setCurrentPage. The
 * full-screen rule rests on three shared flags, m_independent, m_landscape and m_popped, which
 * windowResized and fullScreenChanged read together.
 */
#include "features/browser/clip_detail_page_model.h"

#include "features/browser/clip_detail_model.h"
#include "features/browser/comments_model.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/player_settings.h"
#include "generated/l10n/l10n.h"
#include "logging/logger.h"
#include "repositories/clips_repository.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"
#include "utils/record_reader.h"

#include <cmath>

namespace kestrane::browser
{
namespace
{

logging::Logger &clipDetailPageModelLog()
{
    return utils::logger(utils::kClipDetailLogger);
}

} // namespace

// The argument is moved into m_sources first, so everything after it, m_fullScreen included, must
// read m_sources and not the emptied parameter. This relies on m_sources being declared before
// m_fullScreen.
ClipDetailPageModel::ClipDetailPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_pages(new ClipListModel(this))
    , m_fullScreen(m_sources.fullScreen)
{
    if (m_sources.keepDisplayAwake)
        m_wakeLock = m_sources.keepDisplayAwake();
    // The zoom is read once here and held in m_zoomed from then on, unlike the open sections,
    // which are read from their settings on every call.
    m_zoomed = valueOf(m_sources.zoomedIn);
    if (m_fullScreen)
        connect(m_fullScreen, &state::ChangeNotifier::changed, this,
            &ClipDetailPageModel::fullScreenChanged);
}

ClipDetailPageModel::~ClipDetailPageModel()
{
    // Leaving the page ends its full screen.
    if (m_independent && m_fullScreen)
        m_fullScreen->setEnabled(false);
}

void ClipDetailPageModel::setClips(const QVariantList &clips, int index)
{
    QList<ClipBasic> list;
    for (const QVariant &item : clips) {
        // The try sits inside the loop so that one unreadable item costs only itself and the rest
        // of the list still loads.
        try {
            list.append(ClipBasic::fromJson(item.toMap()));
        } catch (const std::exception &e) {
            clipDetailPageModelLog().warning(QStringLiteral("Leaving out a clip that cannot be read: ")
                + QString::fromUtf8(e.what()));
        }
    }
    setClipList(std::move(list), index);
}

void ClipDetailPageModel::setClipList(ClipList clips, int index)
{
    m_clips = std::move(clips);
    // The details handed out follow their clips to their new rows.
    m_details.removeIf([](const auto &entry) { return entry.first.isNull(); });
    // A detail whose clip is not in the new list gets index -1. The renumbering comes before the
    // signals below, so their listeners find details with up-to-date indexes.
    for (const auto &[detail, name] : std::as_const(m_details))
        detail->setIndex(indexOf(name));
    m_pages->setClips(m_clips);
    Q_EMIT clipsChanged();
    // Clamping keeps the page inside the new list: index 7 with 3 clips gives 2, and an empty list
    // gives 0.
    setCurrentPage(std::clamp(index, 0, std::max(0, count() - 1)));
}

void ClipDetailPageModel::followList(ClipList clips)
{
    // The name is copied before setClipList replaces m_clips. It stays empty when the current page
    // has no clip, as with an empty list.
    const QString shown = m_currentPage >= 0 && m_currentPage < count()
        ? m_clips.at(m_currentPage).name
        : QString();
    // The old page number is the fallback when the name is not found; setClipList then clamps it
    // if the new list is shorter.
    int index = m_currentPage;
    for (int row = 0; row < clips.size(); ++row)
        if (clips.at(row).name == shown)
            index = row;
    setClipList(std::move(clips), index);
}

bool ClipDetailPageModel::showClip(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    setCurrentPage(index);
    return true;
}

int ClipDetailPageModel::indexOf(const QString &name) const
{
    for (int row = 0; row < m_clips.size(); ++row)
        if (m_clips.at(row).name == name)
            return row;
    return -1;
}

ClipDetailModel *ClipDetailPageModel::detailOf(const QString &name, QObject *owner)
{
    const int index = indexOf(name);
    return index < 0 ? nullptr : detail(index, owner);
}

ClipDetailModel *ClipDetailPageModel::detail(int index, QObject *owner)
{
    if (index < 0 || index >= count())
        return nullptr;
    const ClipBasic &item = m_clips[index];
    ClipDetailModel::Sources s;
    s.project = m_sources.project;
    s.projectChanges = m_sources.projectChanges;
    s.user = m_sources.user;
    s.database = m_sources.database;
    s.clips = m_sources.clips;
    s.clock = m_sources.clock;
    s.network = m_sources.network;
    s.gradeStage = m_sources.gradeStage;
    s.luts = m_sources.luts;
    // The model starts from a placeholder built from the list item, which is all it is given here
    // when there is no clips repository to follow.
    auto *model = new ClipDetailModel(std::move(s), index, placeholderClip(item), owner);
    // Remembered by name as well as pointer, because the name is what finds the clip's row in a
    // later list. The QPointer turns null once the owner deletes the model, and setClipList then
    // drops the entry.
    m_details.append({ model, item.name });
    model->setCurrentPage(m_currentPage);
    // The signal reports only later changes, hence the direct call before it. With the model as
    // context, the connection ends when the model is destroyed.
    connect(this, &ClipDetailPageModel::currentPageChanged, model,
        [this, model] { model->setCurrentPage(m_currentPage); });
    if (m_sources.clips) {
        const QString projectId = m_sources.project ? m_sources.project().id : QString();
        model->follow(m_sources.clips->clip(projectId, item.name), item);
    }
    return model;
}

CommentsModel *ClipDetailPageModel::comments(QObject *detailObject, QObject *owner)
{
    auto *detail = qobject_cast<ClipDetailModel *>(detailObject);
    if (!detail)
        return nullptr;
    CommentsModel::Sources s;
    s.database = m_sources.database;
    s.projectId = m_sources.project ? m_sources.project().id : QString();
    s.user = m_sources.user;
    s.showNotes = detail->showMetadata();
    if (const std::shared_ptr<l10n::S> texts = l10n::S::current()) {
        s.scriptSupervisor = texts->comments_script_supervisor();
        s.videoAssistant = texts->comments_video_assistant();
    }
    auto *model = new CommentsModel(std::move(s), detail->clip(), owner);
    QPointer<ClipDetailModel> source(detail);
    // The comments and the detail may have different owners, so either can go first: the context
    // object covers the comments model, the QPointer the detail.
    connect(detail, &ClipDetailModel::clipChanged, model, [model, source] {
        if (source) {
            model->setClip(source->clip());
            model->setShowNotes(source->showMetadata());
        }
    });
    return model;
}

bool ClipDetailPageModel::keepsPlayer(int index) const
{
    // With one page kept on each side, page 4 keeps players for 3, 4 and 5, which matches the
    // pool's size of 2 * 1 + 1 = 3.
    return std::abs(index - m_currentPage) <= kPlayersAround;
}

// At either end the key returns the current page rather than -1, so it still counts as handled.
// With 5 clips, Down on page 4 gives min(4, 5) = 4.
int ClipDetailPageModel::pageForKey(int key) const
{
    if (key == Qt::Key_Up)
        return std::max(0, m_currentPage - 1);
    if (key == Qt::Key_Down)
        return std::min(std::max(0, count() - 1), m_currentPage + 1);
    return -1;
}

// A scale of exactly 1 changes nothing. For example, 1.2 turns the zoom on and stores it, a
// following 1.5 or 1.0 does nothing, and 0.8 turns it off. The setting is thus written only when
// the state flips, not on every step of a gesture.
void ClipDetailPageModel::scaleChanged(double scale)
{
    bool next = m_zoomed;
    if (scale > 1 && !m_zoomed)
        next = true;
    else if (scale < 1 && m_zoomed)
        next = false;
    if (!state::setIfChanged(m_zoomed, next))
        return;
    keep(m_sources.zoomedIn, next);
    Q_EMIT zoomedChanged();
}

void ClipDetailPageModel::windowResized(double width, double height)
{
    const bool landscape = width > height;
    // m_landscape is empty until the first size arrives, so that first call always goes on to set
    // the switch. It must be stored before setEnabled: turning to portrait switches full screen
    // off, and fullScreenChanged has to see portrait by then or it would pop the page.
    if (!state::setIfChanged(m_landscape, landscape))
        return;
    if (m_independent && m_fullScreen)
        m_fullScreen->setEnabled(landscape);
}

void ClipDetailPageModel::fullScreenChanged()
{
    // Comparing the optional with true also rules out the time before any size is known.
    if (!m_fullScreen || m_fullScreen->enabled() || !m_independent || m_popped
        || m_landscape != true)
        return;
    // Set before the signal, so that a further full-screen change while listeners handle it cannot
    // ask for a second pop.
    m_popped = true;
    Q_EMIT popRequested(m_currentPage);
}

// Stores the page as given, without a range check; setClipList and pageForKey do their own
// limiting. A new list that puts another clip at the same index sends clipsChanged but not this
// signal.
void ClipDetailPageModel::setCurrentPage(int page)
{
    if (state::setIfChanged(m_currentPage, page))
        Q_EMIT currentPageChanged();
}

void ClipDetailPageModel::setIndependent(bool independent)
{
    if (state::setIfChanged(m_independent, independent))
        Q_EMIT independentChanged();
}

bool ClipDetailPageModel::valueOf(const Setting &setting)
{
    // An unset function counts as off, which saves callers a check.
    return setting.value && setting.value();
}

void ClipDetailPageModel::keep(const Setting &setting, bool value)
{
    if (setting.set)
        setting.set(value);
}

bool ClipDetailPageModel::metadataOpen() const
{
    return valueOf(m_sources.metadataOpen);
}

void ClipDetailPageModel::setSectionOpen(const Setting &setting, bool open)
{
    if (open == valueOf(setting))
        return;
    // The value is stored before the signal because the getters read it back from the setting.
    // Without a setter the signal still goes out, and readers find the old value.
    keep(setting, open);
    Q_EMIT sectionsChanged();
}

void ClipDetailPageModel::setMetadataOpen(bool open)
{
    setSectionOpen(m_sources.metadataOpen, open);
}

bool ClipDetailPageModel::commentsOpen() const
{
    return valueOf(m_sources.commentsOpen);
}

void ClipDetailPageModel::setCommentsOpen(bool open)
{
    setSectionOpen(m_sources.commentsOpen, open);
}

QObject *ClipDetailPageModel::fullScreenObject() const
{
    return m_fullScreen;
}

QObject *ClipDetailPageModel::playerSettingsObject() const
{
    return m_sources.playerSettings;
}

} // namespace kestrane::browser
