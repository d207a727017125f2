/*
 * Offers scene names for a typed query and opens the clips of the chosen scene. The clips of the
 * latest loaded state are kept, and a new list, a new query or refresh() computes the suggestions
 * again from them or, for an empty query, from the history. Choosing a scene runs the coroutine
 * open(), which sets the scene's filter, waits for the clips page to finish and then empties the
 * filter.
 */
#include "features/browser/dailies_search_delegate.h"

#include "async/tasks.h"
#include "features/browser/zen_mode.h"
#include "state/set_if_changed.h"
#include "utils/natural_order.h"

#include <algorithm>

namespace kestrane::browser
{

DailiesSearchDelegate::DailiesSearchDelegate(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.clips)
        connect(m_sources.clips, &state::CubitBase::stateChanged, this,
            &DailiesSearchDelegate::remember);
    // What is loaded already counts: the search does not wait for the next list.
    remember();
}

DailiesSearchDelegate::~DailiesSearchDelegate() = default;

void DailiesSearchDelegate::remember()
{
    if (!m_sources.clips)
        return;
    // An initial state changes nothing.
    if (const auto *loaded = m_sources.clips->state().as<ClipsState::Loaded>()) {
        m_clips = loaded->clips;
        suggest();
    }
}

void DailiesSearchDelegate::setQuery(const QString &query)
{
    if (!state::setIfChanged(m_query, query))
        return;
    Q_EMIT queryChanged();
    suggest();
}

void DailiesSearchDelegate::refresh()
{
    suggest();
}

void DailiesSearchDelegate::clear()
{
    setQuery(QString());
}

void DailiesSearchDelegate::suggest()
{
    QStringList names;
    if (m_query.isEmpty()) {
        names = m_sources.searchHistory ? m_sources.searchHistory() : QStringList();
    } else {
        const QString needle = m_query.toLower();
        // Clips without a scene are skipped, and a scene shared by several clips is offered once.
        for (const ClipBasic &clip : std::as_const(m_clips))
            if (!clip.scene.isEmpty() && clip.scene.toLower().contains(needle)
                && !names.contains(clip.scene))
                names.append(clip.scene);
    }
    // Natural order puts "2" before "10". It applies to the history as well, so its most recent
    // entry need not come first.
    std::stable_sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return utils::naturalCompare(a, b) < 0; });
    if (state::setIfChanged(m_suggestions, names))
        Q_EMIT suggestionsChanged();
}

bool DailiesSearchDelegate::submit()
{
    // The history can change without a signal, so the list is brought up to date before its first
    // entry is opened.
    suggest();
    if (m_suggestions.isEmpty())
        return false;
    openScene(m_suggestions.first());
    return true;
}

void DailiesSearchDelegate::openScene(const QString &scene)
{
    async::startDetached(open(scene));
}

QCoro::Task<void> DailiesSearchDelegate::open(QString scene)
{
    // The delegate may be destroyed while the page is open, so its members are off limits after
    // the wait until this pointer has been checked.
    const QPointer<DailiesSearchDelegate> self(this);
    if (m_sources.addSearchHistoryEntry)
        m_sources.addSearchHistoryEntry(scene);
    // The cameras of the clips remembered when the scene was chosen: the scene's filter below
    // brings a new list at once.
    QStringList cameras;
    for (const ClipBasic &clip : std::as_const(m_clips)) {
        // A clip without a camera counts as one with an empty camera name.
        const QString camera = clip.camera.value_or(QString());
        if (clip.scene == scene && !cameras.contains(camera))
            cameras.append(camera);
    }
    Filter filter;
    filter.scene = scene;
    filter.showUncircled = m_sources.showUncircled ? m_sources.showUncircled() : true;
    if (m_sources.filter)
        m_sources.filter(filter);
    QPointer<ZenMode> zen = m_sources.zenMode;
    if (zen)
        zen->disableWithTimer();
    m_sceneOpen = true;
    Q_EMIT sceneOpenChanged();
    // The copy lives in the coroutine, so the filter is emptied on return even when the delegate
    // is gone.
    const Sources sources = m_sources;
    const ClipsRoute route { scene, std::nullopt, cameras };
    if (sources.openClips)
        co_await sources.openClips(route);
    if (sources.filter)
        sources.filter(Filter {});
    if (zen)
        zen->disableWithTimer();
    if (!self)
        co_return;
    m_sceneOpen = false;
    Q_EMIT sceneOpenChanged();
    // The opened scene may be new in the history, which an empty query shows.
    suggest();
}

void DailiesSearchDelegate::close()
{
    if (m_sources.filter)
        m_sources.filter(Filter {});
}

} // namespace kestrane::browser
