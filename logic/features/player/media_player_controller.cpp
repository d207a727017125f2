#include "features/player/media_player_controller.h"

#include "state/set_if_changed.h"

#include <QMediaTimeRange>
#include <QVideoSink>

namespace kestrane::player
{

namespace
{

// The sink that shows an output's frames: the output itself or its "videoSink" (a QML
// VideoOutput).
QVideoSink *sinkOf(QObject *output)
{
    if (!output)
        return nullptr;
    if (auto *sink = qobject_cast<QVideoSink *>(output))
        return sink;
    return output->property("videoSink").value<QVideoSink *>();
}

} // namespace

MediaPlayerController::MediaPlayerController(QObject *parent)
    : VideoController(parent)
{
}

MediaPlayerController::~MediaPlayerController()
{
    m_ending = true;
    release();
}

VideoValue MediaPlayerController::value() const
{
    return m_value;
}

Milliseconds MediaPlayerController::currentPosition() const
{
    if (m_backend)
        return Milliseconds(m_backend->position());
    return Milliseconds(m_resumeAt.value_or(m_value.position.count()));
}

void MediaPlayerController::setPool(PlayerPool *pool)
{
    if (pool == m_pool)
        return;
    // A player leased elsewhere goes back there; the next one comes from the new pool.
    const bool held = m_backend != nullptr;
    release();
    m_pool = pool;
    if (held)
        acquire();
    Q_EMIT poolChanged();
}

void MediaPlayerController::acquire()
{
    m_releasePending = false;
    if (m_backend)
        return;
    m_backend = m_pool ? m_pool->take() : std::make_unique<PooledPlayer>();
    connect(m_backend.get(), &PooledPlayer::reported, this,
        [this](const QList<QMediaPlayer::MediaStatus> &statuses) {
            for (const QMediaPlayer::MediaStatus status : statuses) {
                if (m_backend)
                    mediaStatusChanged(status);
            }
            refresh();
        });
    m_backend->setOutput(sinkOf(m_videoOutput));
    watchFrames();
    if (m_loaded)
        m_backend->setSource(m_source);
}

void MediaPlayerController::release()
{
    m_releasePending = false;
    m_restarting = false;
    if (!m_backend)
        return;
    if (m_loaded)
        m_resumeAt = m_backend->position();
    disconnect(m_backend.get(), nullptr, this, nullptr);
    disconnect(m_frames);
    std::unique_ptr<PooledPlayer> backend = std::move(m_backend);
    if (m_pool)
        m_pool->give(std::move(backend));
    backend.reset();
    if (m_ending)
        return;
    setFrameShown(false);
    if (m_value.playing || m_value.buffering) {
        m_value.playing = false;
        m_value.buffering = false;
        Q_EMIT changed();
    }
}

void MediaPlayerController::initialise()
{
    if (m_loaded && m_backend)
        return;
    m_loaded = true;
    acquire();
}

void MediaPlayerController::play()
{
    m_playRequested = true;
    if (!m_loaded) {
        m_playWhenLoaded = true;
        initialise();
        return;
    }
    acquire();
    if (m_resumeAt)
        return; // played once the leased player has loaded and gone back to the position
    m_backend->post([](QMediaPlayer &p) { p.play(); });
}

void MediaPlayerController::pause()
{
    m_playRequested = false;
    m_restarting = false;
    m_playWhenLoaded = false;
    if (m_backend && !m_resumeAt)
        m_backend->post([](QMediaPlayer &p) { p.pause(); });
}

void MediaPlayerController::seekTo(Milliseconds position)
{
    const qint64 duration = m_value.duration.count();
    qint64 target = std::max<qint64>(0, position.count());
    if (duration > 0)
        target = std::min(target, duration);
    if (!m_backend || m_resumeAt) {
        // Without a loaded player: where the next one starts.
        if (m_loaded)
            m_resumeAt = target;
        return;
    }
    // A paused player shows the sought frame (the value does not pass through playing).
    m_backend->seek(target);
    refresh();
}

void MediaPlayerController::setLooping(bool looping)
{
    if (state::setIfChanged(m_looping, looping))
        Q_EMIT loopingChanged();
}

void MediaPlayerController::setSource(const QUrl &source)
{
    if (!state::setIfChanged(m_source, source))
        return;
    m_resumeAt.reset();
    m_restarting = false;
    if (m_backend && m_loaded) {
        setFrameShown(false);
        watchFrames();
        m_backend->setSource(source);
    }
    Q_EMIT sourceChanged();
}

void MediaPlayerController::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    disconnect(m_outputGone);
    m_videoOutput = output;
    if (output) {
        m_outputGone = connect(output, &QObject::destroyed, this, [this] { outputGone(); });
    }
    if (m_backend) {
        m_backend->setOutput(sinkOf(output));
        setFrameShown(false);
        watchFrames();
    }
    if (output && m_loaded)
        acquire();
    else if (!output)
        outputGone();
    Q_EMIT videoOutputChanged();
}

void MediaPlayerController::outputGone()
{
    // The output's sink may already be on its way out with it: no frame goes there any more.
    if (m_backend)
        m_backend->setOutput(nullptr);
    m_videoOutput.clear();
    if (!m_backend || m_releasePending)
        return;
    // Given back at the next turn unless another output takes the player meanwhile (a page
    // that moves the player between its layouts).
    m_releasePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_releasePending && !m_videoOutput)
                release();
        },
        Qt::QueuedConnection);
}

void MediaPlayerController::watchFrames()
{
    disconnect(m_frames);
    if (!m_backend || !m_videoOutput || m_frameShown)
        return;
    QVideoSink *sink = sinkOf(m_videoOutput);
    if (!sink)
        return;
    // Only the first frame matters.
    m_frames = connect(sink, &QVideoSink::videoFrameChanged, this, [this] {
        disconnect(m_frames);
        if (m_backend && m_loaded)
            setFrameShown(true);
    });
}

void MediaPlayerController::setFrameShown(bool shown)
{
    if (state::setIfChanged(m_frameShown, shown))
        Q_EMIT frameShownChanged();
}

void MediaPlayerController::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    PooledPlayer *p = m_backend.get();
    if (status == QMediaPlayer::EndOfMedia && !m_playRequested) {
        // The end reached by a paused seek: the clip stays paused there.
        p->post([](QMediaPlayer &player) { player.pause(); });
    } else if (status == QMediaPlayer::EndOfMedia && m_looping) {
        // Still playing for those who ask, until the player plays again from the start.
        m_restarting = true;
        p->seek(0);
        p->post([](QMediaPlayer &player) { player.play(); });
    } else if (status == QMediaPlayer::LoadedMedia
        && p->report().state == QMediaPlayer::StoppedState) {
        // A player leased anew goes back to where the clip was.
        if (const std::optional<qint64> resume = std::exchange(m_resumeAt, std::nullopt);
            resume && *resume > 0)
            p->seek(*resume);
        // Paused rather than stopped, so that a seek before the first play shows its frame.
        const bool play = m_playWhenLoaded || m_playRequested;
        p->post([play](QMediaPlayer &player) { play ? player.play() : player.pause(); });
        m_playWhenLoaded = false;
    }
}

void MediaPlayerController::refresh()
{
    if (!m_backend)
        return;
    const PlayerReport &p = m_backend->report();
    VideoValue next;
    const QMediaPlayer::MediaStatus status = p.status;
    if (p.state == QMediaPlayer::PlayingState || !m_playRequested)
        m_restarting = false;
    next.playing = p.state == QMediaPlayer::PlayingState || m_restarting;
    next.buffering = status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::StalledMedia;
    // A player taken from the pool may still report the duration of its last source while it
    // loads the new one.
    const bool loading = status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia
        || status == QMediaPlayer::InvalidMedia;
    const qint64 duration = loading ? 0 : p.duration;
    next.initialised = m_loaded && duration > 0;
    next.duration = Milliseconds(duration);
    next.position = Milliseconds(m_resumeAt.value_or(m_backend->position()));
    for (const QMediaTimeRange::Interval &interval : p.buffered.intervals())
        next.buffered.append({ Milliseconds(interval.start()), Milliseconds(interval.end()) });
    if (p.error != QMediaPlayer::NoError)
        next.errorDescription = p.errorString;
    if (state::setIfChanged(m_value, std::move(next)))
        Q_EMIT changed();
}

} // namespace kestrane::player
