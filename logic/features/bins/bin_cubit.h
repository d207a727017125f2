#pragma once
// One shared bin while its page is open: the bin's record and its clips, kept live and ordered by
// name, a signed download address per clip, a video controller for each clip shown near the
// current one, and the position of the player pager. It mirrors the application's full-screen switch into its
// states and holds back live updates while the page asks it to (while clips are selected).
//
// The pager stays on the clip it shows: when another member adds or removes clips before it, the
// page follows the clip to its new place; when that clip itself goes, the pager stays at its
// place (or the last one) and shows the clip now there.

#include "features/bins/bin_state.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/player_pool.h"
#include "features/player/video_controller.h"
#include "repositories/bins_repository.h"
#include "state/cubit.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrane::bins
{

// The clips sorted by name ascending, by UTF-16 code units; equal names keep their order.
QList<MovieClip> sortedByName(QList<MovieClip> clips);

// The page that keeps showing the clip `currentClipId` after the list changed from one where it
// was shown at `page`: the clip's new place, or, when it is gone, the same place kept within the
// new list (0 for an empty list).
int followedPage(const QList<MovieClip> &clips, const QString &currentClipId, int page);

class BinCubit : public state::Cubit<BinState>
{
    Q_OBJECT
public:
    // The controllers of the clips up to this many pages before and after the current one are
    // kept when the pager settles; those of clips farther away are released.
    static constexpr int kKeptNeighbours = 2;

    // Makes the video controller of a clip for a network address.
    using VideoControllerFactory
        = std::function<std::unique_ptr<player::VideoController>(const QUrl &address)>;

    // Starts in initial, then at once fetchClips and watchFullScreen. factory: none for the Qt
    // Multimedia player.
    BinCubit(QString binId, player::FullScreenNotifier &fullScreenNotifier,
        std::optional<QString> playClipId, QString projectId, QString userId,
        repositories::IBinsRepository &bins, VideoControllerFactory factory = {});
    ~BinCubit() override;

    const QString binId;
    const QString projectId;
    const QString userId;

    const std::optional<QString> &playClipId() const { return m_playClipId; }

    // Subscribes to the bin and its clips.
    void fetchClips();
    // Plays the clip with that id if the current list holds it: the pager moves to it once its
    // signed address is known.
    QCoro::Task<void> playClip(QString clipId);
    // The clip's controller, made on the first request and then told to play, unless it is made
    // again for a clip shown before (paged away from, and so paused): that one goes back to where
    // the clip was and stays paused; null while the clip's signed address is not known yet
    // (signedUrlStored tells when it is).
    player::VideoController *getVideoPlayerController(const QString &clipId);
    std::optional<QString> signedUrl(const QString &clipId) const;
    // The pager settled on this clip: every other clip is paused, and the controllers of the
    // clips more than kKeptNeighbours pages away are released.
    void setCurrentClip(const MovieClip &clip);
    // Hold back and release the live updates.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    QCoro::Task<void> deleteClips(QList<MovieClip> clips);
    // Changes the clip's name and description, then plays it again at its (new) place.
    QCoro::Task<void> updateClipMetadata(QString clipId, QString name, QString description);
    void watchFullScreen();
    void fullScreenListener();

    // Disposes the controllers, ends the live subscription and the full-screen listener, then
    // the holder. Address lookups still running change nothing afterwards.
    void close() override;

    // The clip the pager shows (tests and the page).
    const QString &currentClipId() const { return m_currentClipId; }
    int controllerCount() const { return static_cast<int>(m_controllers.size()); }
    // The players that the default controllers lease while their clip's page is shown: a clip
    // keeps its controller (and where it was), not a player of its own.
    player::PlayerPool &playerPool() { return m_players; }
    bool subscribed() const { return m_subscription.isActive(); }

Q_SIGNALS:
    void signedUrlStored(const QString &clipId);

private:
    struct Combined {
        Bin bin;
        QList<MovieClip> clips;
    };
    void onCombined(const Combined &combined);
    QCoro::Task<void> getSignedUrls();
    void storeSignedUrl(const QString &clipId, const QString &address);
    int indexOf(const QString &clipId) const;
    void followCurrentClip();
    void releaseDistantControllers(int currentIndex);

    player::FullScreenNotifier &m_fullScreen;
    repositories::IBinsRepository &m_bins;
    VideoControllerFactory m_factory;
    std::optional<QString> m_playClipId;
    std::optional<Bin> m_bin;
    QList<MovieClip> m_clips;
    QHash<QString, QString> m_signedUrls;
    player::PlayerPool m_players;
    std::map<QString, std::unique_ptr<player::VideoController>> m_controllers;
    // Where the clips whose controller was released were (paused, as every clip but the current
    // one): made again, the controller goes back there and stays paused.
    QHash<QString, player::Milliseconds> m_released;
    std::shared_ptr<PageController> m_pageController;
    QString m_currentClipId;
    async::Subscription m_subscription;
    bool m_paused = false;
    std::deque<Combined> m_held;
    QMetaObject::Connection m_fullScreenConnection;
    // Dropped at close: a coroutine that resumes afterwards sees it gone and does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::bins
