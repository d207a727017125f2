#include "features/player/media_player_controller.h"

#include "state/set_if_changed.h"

#include <QMediaTimeRange>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>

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

// How often a paused seek asks the backend again before it takes the frame shown.
constexpr int kStepAsks = 4;

qint64 millisecondsUp(qint64 microseconds)
{
    return microseconds <= 0 ? 0 : (microseconds + 999) / 1000;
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
        return Milliseconds(shownPosition());
    return Milliseconds(m_resumeAt.value_or(m_value.position.count()));
}

qint64 MediaPlayerController::shownPosition() const
{
    if (m_resumeAt)
        return *m_resumeAt;
    if (m_step)
        return millisecondsUp(std::llround(double(m_step->frame) * frameDuration()));
    if (m_frameStart)
        return millisecondsUp(*m_frameStart);
    return m_backend ? m_backend->position() : m_value.position.count();
}

double MediaPlayerController::frameDuration() const
{
    if (!m_backend)
        return 0;
    const double rate = m_backend->report().frameRate;
    return rate > 0 && std::isfinite(rate) ? 1e6 / rate : 0;
}

qint64 MediaPlayerController::lastFrame() const
{
    const double frame = frameDuration();
    const qint64 duration = m_backend ? m_backend->report().duration : 0;
    if (frame <= 0 || duration <= 0)
        return std::numeric_limits<qint64>::max();
    // The duration is a whole number of frames, give or take the end of a longer audio track.
    return std::max<qint64>(0, std::llround(double(duration) * 1000.0 / frame) - 1);
}

bool MediaPlayerController::paused() const
{
    // What was asked for rather than what the player last reported, which may be older than a
    // play or a pause on its way.
    if (!m_playRequested)
        return true;
    const PlayerReport &report = m_backend->report();
    return report.state != QMediaPlayer::PlayingState && report.status == QMediaPlayer::EndOfMedia
        && !m_restarting;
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
        m_resumeAt = shownPosition();
    m_step.reset();
    m_frameStart.reset();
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
    m_step.reset();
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
        // Without a loaded player: where the clip starts once it has one.
        m_resumeAt = target;
        return;
    }
    if (paused() && frameDuration() > 0) {
        // The frame that holds the target; a target a millisecond short of a frame's start (a
        // start rounded down) means that frame.
        stepTo(std::llround(std::floor((double(target) * 1000.0 + 1000.0) / frameDuration())));
        return;
    }
    m_step.reset();
    m_frameStart.reset();
    // A paused player shows the sought frame (the value does not pass through playing).
    m_backend->seek(target);
    refresh();
}

void MediaPlayerController::stepTo(qint64 frame)
{
    m_step = Step { std::clamp<qint64>(frame, 0, lastFrame()), 0 };
    askForStep();
}

void MediaPlayerController::askForStep()
{
    if (!m_backend || !m_step)
        return;
    ++m_step->asked;
    m_frameStart.reset();
    // Half a frame before the frame's start: the backend shows the first frame at or after the
    // time asked for, and its clock moves on a little while it is played and paused. The seek,
    // the play and the pause go to the player's thread as one command (one report, so the value
    // does not pass through playing).
    const double start = double(m_step->frame) * frameDuration();
    m_backend->step(
        m_step->frame == 0 ? 0 : qint64(std::floor((start - frameDuration() / 2) / 1000)));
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
    m_step.reset();
    m_frameStart.reset();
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
    if (!m_backend || !m_videoOutput)
        return;
    QVideoSink *sink = sinkOf(m_videoOutput);
    if (!sink)
        return;
    // The frames reach the sink on this thread; only their times are kept.
    m_frames = connect(sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) { frameArrived(frame); });
}

void MediaPlayerController::frameArrived(const QVideoFrame &frame)
{
    if (!m_backend || !m_loaded || !frame.isValid())
        return;
    setFrameShown(true);
    if (m_step) {
        const double length = frameDuration();
        const double wanted = double(m_step->frame) * length;
        if (std::abs(double(frame.startTime()) - wanted) >= length / 2
            && m_step->asked < kStepAsks) {
            // A frame the backend had under way when it was asked: ask again.
            askForStep();
            return;
        }
        m_step.reset();
    }
    m_frameStart = frame.startTime();
    // While playing, the value follows the player's own reports; paused, it is the frame shown.
    if (!m_value.playing)
        refresh();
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
        // The end reached by a paused seek: the clip stays paused on its last frame (a pause
        // alone would go back to the start). A step that went past the last frame goes to the
        // frame before.
        if (frameDuration() > 0 && (!m_step || m_step->asked < kStepAsks)) {
            const qint64 frame = m_step ? m_step->frame - 1 : lastFrame();
            const int asked = m_step ? m_step->asked : 0;
            stepTo(frame);
            m_step->asked = asked + 1;
        } else {
            p->post([](QMediaPlayer &player) { player.pause(); });
        }
    } else if (status == QMediaPlayer::EndOfMedia && m_looping) {
        // Still playing for those who ask, until the player plays again from the start.
        m_restarting = true;
        p->seek(0);
        p->post([](QMediaPlayer &player) { player.play(); });
    } else if (status == QMediaPlayer::LoadedMedia
        && p->report().state == QMediaPlayer::StoppedState) {
        // A player leased anew goes back to where the clip was.
        const std::optional<qint64> resume = std::exchange(m_resumeAt, std::nullopt);
        // Paused rather than stopped, so that a seek before the first play shows its frame.
        if (m_playWhenLoaded || m_playRequested) {
            if (resume && *resume > 0)
                p->seek(*resume);
            p->post([](QMediaPlayer &player) { player.play(); });
        } else {
            p->post([](QMediaPlayer &player) { player.pause(); });
            if (resume && *resume > 0)
                seekTo(Milliseconds(*resume)); // on the frame it was at
        }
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
    next.position = Milliseconds(shownPosition());
    for (const QMediaTimeRange::Interval &interval : p.buffered.intervals())
        next.buffered.append({ Milliseconds(interval.start()), Milliseconds(interval.end()) });
    if (p.error != QMediaPlayer::NoError)
        next.errorDescription = p.errorString;
    if (state::setIfChanged(m_value, std::move(next)))
        Q_EMIT changed();
}

} // namespace kestrane::player
