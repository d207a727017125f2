#include "features/player/media_player_controller.h"

#include "state/set_if_changed.h"

#include <QMediaMetaData>
#include <QMediaTimeRange>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane::player
{

namespace
{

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
    if (player())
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
    QMediaPlayer *p = player();
    return p ? p->position() : m_value.position.count();
}

double MediaPlayerController::frameDuration() const
{
    QMediaPlayer *p = player();
    if (!p)
        return 0;
    const double rate = p->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    return rate > 0 && std::isfinite(rate) ? 1e6 / rate : 0;
}

qint64 MediaPlayerController::lastFrame() const
{
    QMediaPlayer *p = player();
    const double frame = frameDuration();
    if (!p || frame <= 0 || p->duration() <= 0)
        return std::numeric_limits<qint64>::max();
    // The duration is a whole number of frames, give or take the end of a longer audio track.
    return std::max<qint64>(0, std::llround(double(p->duration()) * 1000.0 / frame) - 1);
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
    QMediaPlayer *p = m_backend->player();
    connect(p, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayerController::mediaStatusChanged);
    connect(p, &QMediaPlayer::playbackStateChanged, this, &MediaPlayerController::refresh);
    connect(p, &QMediaPlayer::durationChanged, this, &MediaPlayerController::refresh);
    connect(p, &QMediaPlayer::positionChanged, this, &MediaPlayerController::refresh);
    connect(p, &QMediaPlayer::bufferProgressChanged, this, &MediaPlayerController::refresh);
    connect(p, &QMediaPlayer::errorOccurred, this, &MediaPlayerController::refresh);
    if (m_videoOutput)
        p->setVideoOutput(m_videoOutput.data());
    watchFrames();
    if (m_loaded)
        p->setSource(m_source);
}

void MediaPlayerController::release()
{
    m_releasePending = false;
    if (!m_backend)
        return;
    QMediaPlayer *p = m_backend->player();
    if (m_loaded)
        m_resumeAt = shownPosition();
    m_step.reset();
    m_frameStart.reset();
    disconnect(p, nullptr, this, nullptr);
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
    player()->play();
}

void MediaPlayerController::pause()
{
    m_playRequested = false;
    m_playWhenLoaded = false;
    if (QMediaPlayer *p = player(); p && !m_resumeAt)
        p->pause();
}

void MediaPlayerController::seekTo(Milliseconds position)
{
    QMediaPlayer *p = player();
    const qint64 duration = m_value.duration.count();
    qint64 target = std::max<qint64>(0, position.count());
    if (duration > 0)
        target = std::min(target, duration);
    if (!p || m_resumeAt) {
        // Without a loaded player: where the clip starts once it has one.
        m_resumeAt = target;
        return;
    }
    if (p->playbackState() != QMediaPlayer::PlayingState && frameDuration() > 0) {
        // The frame that holds the target; a target a millisecond short of a frame's start (a
        // start rounded down) means that frame.
        stepTo(std::llround(std::floor((double(target) * 1000.0 + 1000.0) / frameDuration())));
        return;
    }
    m_step.reset();
    m_frameStart.reset();
    p->setPosition(target);
    if (p->playbackState() == QMediaPlayer::PausedState) {
        // Once the backend has read to the end of the file (a paused seek near the end does),
        // a paused seek alone shows no frame any more; a play and a pause at once start it
        // again and show the sought frame. The value does not pass through playing meanwhile.
        m_nudging = true;
        p->play();
        p->pause();
        m_nudging = false;
        refresh();
    }
}

void MediaPlayerController::stepTo(qint64 frame)
{
    m_step = Step { std::clamp<qint64>(frame, 0, lastFrame()), 0 };
    askForStep();
}

void MediaPlayerController::askForStep()
{
    QMediaPlayer *p = player();
    if (!p || !m_step)
        return;
    ++m_step->asked;
    m_frameStart.reset();
    // Half a frame before the frame's start: the backend shows the first frame at or after the
    // time asked for, and its clock moves on a little while it is played and paused below.
    const double start = double(m_step->frame) * frameDuration();
    p->setPosition(
        m_step->frame == 0 ? 0 : qint64(std::floor((start - frameDuration() / 2) / 1000)));
    // Once the backend has read to the end of the file (a paused seek near the end does), a
    // paused seek alone shows no frame any more; a play and a pause at once start it again and
    // show the sought frame. The value does not pass through playing meanwhile.
    m_nudging = true;
    p->play();
    p->pause();
    m_nudging = false;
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
    m_step.reset();
    m_frameStart.reset();
    if (QMediaPlayer *p = player(); p && m_loaded) {
        setFrameShown(false);
        watchFrames();
        p->setSource(source);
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
    if (QMediaPlayer *p = player()) {
        p->setVideoOutput(output);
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
    // The output's sink may already be on its way out with it: the player lets go of the sink
    // itself (setVideoOutput would take the dying output for one it no longer has).
    if (QMediaPlayer *p = player())
        p->setVideoSink(nullptr);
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
    QVideoSink *sink = qobject_cast<QVideoSink *>(m_videoOutput.data());
    if (!sink)
        sink = m_videoOutput->property("videoSink").value<QVideoSink *>();
    if (!sink)
        return;
    // The frames arrive from the renderer's thread; only their times are kept.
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
    QMediaPlayer *p = player();
    if (!p)
        return;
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
            p->pause();
        }
    } else if (status == QMediaPlayer::EndOfMedia && m_looping) {
        p->setPosition(0);
        p->play();
    } else if (status == QMediaPlayer::LoadedMedia
        && p->playbackState() == QMediaPlayer::StoppedState) {
        // A player leased anew goes back to where the clip was.
        const std::optional<qint64> resume = std::exchange(m_resumeAt, std::nullopt);
        // Paused rather than stopped, so that a seek before the first play shows its frame.
        if (m_playWhenLoaded || m_playRequested) {
            if (resume && *resume > 0)
                p->setPosition(*resume);
            p->play();
        } else {
            p->pause();
            if (resume && *resume > 0)
                seekTo(Milliseconds(*resume)); // on the frame it was at
        }
        m_playWhenLoaded = false;
    }
    refresh();
}

void MediaPlayerController::refresh()
{
    QMediaPlayer *p = player();
    if (m_nudging || !p)
        return;
    VideoValue next;
    const QMediaPlayer::MediaStatus status = p->mediaStatus();
    next.playing = p->playbackState() == QMediaPlayer::PlayingState;
    next.buffering = status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::StalledMedia;
    // A player taken from the pool may still report the duration of its last source while it
    // loads the new one.
    const bool loading = status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia
        || status == QMediaPlayer::InvalidMedia;
    const qint64 duration = loading ? 0 : p->duration();
    next.initialised = m_loaded && duration > 0;
    next.duration = Milliseconds(duration);
    next.position = Milliseconds(shownPosition());
    for (const QMediaTimeRange::Interval &interval : p->bufferedTimeRange().intervals())
        next.buffered.append({ Milliseconds(interval.start()), Milliseconds(interval.end()) });
    if (p->error() != QMediaPlayer::NoError)
        next.errorDescription = p->errorString();
    if (state::setIfChanged(m_value, std::move(next)))
        Q_EMIT changed();
}

} // namespace kestrane::player
