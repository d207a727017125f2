/*
 * Joins the live clip list and the bin record into one value and turns each value into a state,
 * while signed addresses are looked up in the background. Values enter through `fetchClips` and go
 * to `onCombined`, or wait in a queue while updates are paused. Playing a clip needs its address
 * first; its video controller is then made on request and released when the pager moves far away.
 * The coroutines share `m_alive`, which `close` drops, and check it after a wait before touching
 * members.
 */
#include "features/bins/bin_cubit.h"

#include "async/tasks.h"
#include "features/player/media_player_controller.h"

#include <algorithm>
#include <cstdlib>

namespace kestrane::bins
{

QList<MovieClip> sortedByName(QList<MovieClip> clips)
{
    // Code units put capitals before small letters, so "Zebra" comes before "apple".
    std::stable_sort(clips.begin(), clips.end(),
        [](const MovieClip &a, const MovieClip &b) { return a.name < b.name; });
    return clips;
}

int followedPage(const QList<MovieClip> &clips, const QString &currentClipId, int page)
{
    // With b shown at page 1, the new list 0,a,b,c gives 2. If b is gone and only a is left, page
    // 1 is clamped to 0.
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clips[i].id == currentClipId)
            return static_cast<int>(i);
    }
    // Without this exit the upper bound below would be -1, under the lower bound 0, which
    // `std::clamp` does not allow.
    if (clips.isEmpty())
        return 0;
    return std::clamp(page, 0, static_cast<int>(clips.size()) - 1);
}

BinCubit::BinCubit(QString binId, player::FullScreenNotifier &fullScreenNotifier,
    std::optional<QString> playClipId, QString projectId, QString userId,
    repositories::IBinsRepository &bins, VideoControllerFactory factory)
    : state::Cubit<BinState>(BinState::initial())
    , binId(std::move(binId))
    , projectId(std::move(projectId))
    , userId(std::move(userId))
    , m_fullScreen(fullScreenNotifier)
    , m_bins(bins)
    , m_factory(std::move(factory))
    , m_playClipId(std::move(playClipId))
{
    if (!m_factory) {
        m_factory = [this](const QUrl &address) {
            auto controller = std::make_unique<player::MediaPlayerController>();
            controller->setPool(&m_players);
            controller->setSource(address);
            return std::unique_ptr<player::VideoController>(std::move(controller));
        };
    }
    fetchClips();
    watchFullScreen();
}

BinCubit::~BinCubit()
{
    close();
}

void BinCubit::fetchClips()
{
    auto clips = m_bins.getClipsOfBin(projectId, binId);
    auto bin = m_bins.getBin(projectId, binId);
    // Nothing is delivered until both sources have given a value; after that a change of either
    // one gives a new pair.
    auto combined = async::combineLatest(
        [](const QList<MovieClip> &list, const Bin &record) {
            return Combined { record, sortedByName(list) };
        },
        std::move(clips), std::move(bin));
    m_subscription = combined.listen([this](const Combined &value) {
        if (m_paused)
            m_held.push_back(value);
        else
            onCombined(value);
    });
}

void BinCubit::onCombined(const Combined &combined)
{
    if (isClosed())
        return;
    m_clips = combined.clips;
    m_bin = combined.bin;
    // Must follow the assignment of `m_clips`, which the pass copies.
    async::startDetached(getSignedUrls());
    const BinState &current = state();
    // With a clip to play that is not in the list yet, the state stays initial, so the next
    // combined value tries again.
    if (current.is<BinState::Initial>()) {
        if (!m_playClipId)
            emit(BinState::loaded(*m_bin, m_clips));
        else
            async::startDetached(playClip(*m_playClipId));
        return;
    }
    // The copy keeps the kind of state, so an update during full screen does not leave it.
    emit(current.copyWith(*m_bin, m_clips));
    followCurrentClip();
}

void BinCubit::followCurrentClip()
{
    if (!m_pageController || m_clips.isEmpty())
        return;
    const int page = followedPage(m_clips, m_currentClipId, m_pageController->page());
    // If the shown clip is gone, the clip now at its place becomes the current one, and later
    // changes follow that clip.
    m_currentClipId = m_clips[page].id;
    if (page != m_pageController->page())
        m_pageController->jumpToPage(page);
}

QCoro::Task<void> BinCubit::getSignedUrls()
{
    const std::weak_ptr<int> alive = m_alive;
    // A copy, because an update may replace `m_clips` while a lookup is awaited. A failed lookup
    // ends the pass; the next combined value starts another for the addresses still lacking.
    const QList<MovieClip> clips = m_clips;
    for (const MovieClip &clip : clips) {
        if (m_signedUrls.contains(clip.id))
            continue;
        const QString address = co_await m_bins.getSignedUrl(clip.clipUrl);
        if (alive.expired())
            co_return;
        storeSignedUrl(clip.id, address);
    }
}

void BinCubit::storeSignedUrl(const QString &clipId, const QString &address)
{
    // The pass and `playClip` may look up the same clip at once; the first answer is kept and
    // signalled once.
    if (m_signedUrls.contains(clipId))
        return;
    m_signedUrls.insert(clipId, address);
    Q_EMIT signedUrlStored(clipId);
}

int BinCubit::indexOf(const QString &clipId) const
{
    for (qsizetype i = 0; i < m_clips.size(); ++i) {
        if (m_clips[i].id == clipId)
            return static_cast<int>(i);
    }
    return -1;
}

QCoro::Task<void> BinCubit::playClip(QString clipId)
{
    if (isClosed())
        co_return;
    // Remembered before the clip is searched for, so the wish stands even when the list does not
    // hold it.
    m_playClipId = clipId;
    int index = indexOf(clipId);
    if (index < 0)
        co_return;
    // Made once and then reused, so that successive playing states share one pager position.
    if (!m_pageController)
        m_pageController = std::make_shared<PageController>(index);
    if (!m_signedUrls.contains(clipId)) {
        const std::weak_ptr<int> alive = m_alive;
        const QString address = co_await m_bins.getSignedUrl(m_clips[index].clipUrl);
        if (alive.expired())
            co_return;
        storeSignedUrl(clipId, address);
        // The list may have changed during the wait: the page is the clip's place now.
        index = indexOf(clipId);
        if (index < 0)
            co_return;
    }
    // Set only after the last early exit: an abandoned call leaves the current clip as it was.
    m_currentClipId = clipId;
    m_pageController->jumpToPage(index);
    emit(BinState::playing(*m_bin, m_clips, m_pageController));
}

player::VideoController *BinCubit::getVideoPlayerController(const QString &clipId)
{
    if (auto it = m_controllers.find(clipId); it != m_controllers.end())
        return it->second.get();
    const auto address = m_signedUrls.constFind(clipId);
    // The closed check keeps a late request from making a controller after `close` has disposed
    // the others.
    if (address == m_signedUrls.constEnd() || isClosed())
        return nullptr;
    std::unique_ptr<player::VideoController> controller = m_factory(QUrl(*address));
    // A clip never released starts playing. One released at 1240 ms is sought there and not
    // played; one released at 0 needs neither call.
    if (const auto left = m_released.constFind(clipId); left == m_released.constEnd())
        controller->play();
    else if (left->count() > 0)
        controller->seekTo(*left);
    player::VideoController *made = controller.get();
    m_controllers.emplace(clipId, std::move(controller));
    return made;
}

std::optional<QString> BinCubit::signedUrl(const QString &clipId) const
{
    const auto it = m_signedUrls.constFind(clipId);
    if (it == m_signedUrls.constEnd())
        return std::nullopt;
    return *it;
}

void BinCubit::setCurrentClip(const MovieClip &clip)
{
    m_currentClipId = clip.id;
    for (const auto &[id, controller] : m_controllers) {
        // The clip itself is only spared the pause, not started, so a clip paged back to stays
        // paused.
        if (id != clip.id)
            controller->pause();
    }
    releaseDistantControllers(indexOf(clip.id));
}

void BinCubit::releaseDistantControllers(int currentIndex)
{
    if (currentIndex < 0)
        return;
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        const int index = indexOf(it->first);
        // With page 4 current, pages 2 to 6 are kept. A clip no longer in the list has index -1
        // and is released too.
        if (index >= 0 && std::abs(index - currentIndex) <= kKeptNeighbours) {
            ++it;
            continue;
        }
        // The position must be read while the map still owns the controller.
        m_released.insert(it->first, it->second->currentPosition());
        // Later: the screen may still be inside a call of the controller.
        it->second.release()->deleteLater();
        it = m_controllers.erase(it);
    }
}

void BinCubit::pause()
{
    m_paused = true;
}

void BinCubit::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The flag is tested again each round because a listener may pause during `onCombined`; the
    // rest then stays queued. Each value leaves the queue before it is handled, as a listener may
    // also close the holder, which clears the queue.
    while (!m_paused && !m_held.empty()) {
        Combined next = std::move(m_held.front());
        m_held.pop_front();
        onCombined(next);
    }
}

QCoro::Task<void> BinCubit::deleteClips(QList<MovieClip> clips)
{
    co_await m_bins.deleteClips(projectId, binId, std::move(clips));
}

QCoro::Task<void> BinCubit::updateClipMetadata(QString clipId, QString name, QString description)
{
    const std::weak_ptr<int> alive = m_alive;
    // A failed update leaves the coroutine here by its exception, so the clip is not played.
    co_await m_bins.updateClipMetadata(projectId, binId, clipId, name, description);
    if (alive.expired())
        co_return;
    co_await playClip(clipId);
}

void BinCubit::watchFullScreen()
{
    m_fullScreenConnection = connect(&m_fullScreen, &state::ChangeNotifier::changed, this,
        [this] { fullScreenListener(); });
}

void BinCubit::fullScreenListener()
{
    const BinState &current = state();
    if (m_fullScreen.enabled()) {
        // Only playing and playingFullscreen change into each other; in initial and loaded the
        // switch has no effect.
        if (const auto *s = current.as<BinState::Playing>())
            emit(BinState::playingFullscreen(s->bin, s->clips, s->pageController));
    } else if (const auto *s = current.as<BinState::PlayingFullscreen>()) {
        emit(BinState::playing(s->bin, s->clips, s->pageController));
    }
}

void BinCubit::close()
{
    if (isClosed())
        return;
    // Dropped before the rest, so a lookup that resumes during the teardown already finds it gone.
    m_alive.reset();
    while (!m_controllers.empty()) {
        // Each controller is taken out of the map before it is destroyed, so code that runs on its
        // destruction does not find it there.
        auto node = m_controllers.extract(m_controllers.begin());
        node.mapped().reset();
    }
    m_subscription.cancel();
    m_held.clear();
    disconnect(m_fullScreenConnection);
    state::Cubit<BinState>::close();
}

} // namespace kestrane::bins
