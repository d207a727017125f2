#include "features/player/media_player_controller.h"

#include <QAudioOutput>
#include <QMediaTimeRange>

namespace kestrane::player
{

MediaPlayerController::MediaPlayerController(QObject *parent)
    : VideoController(parent)
    , m_player(std::make_unique<QMediaPlayer>())
    , m_audio(std::make_unique<QAudioOutput>())
{
    m_player->setAudioOutput(m_audio.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
        &MediaPlayerController::mediaStatusChanged);
    connect(
        m_player.get(), &QMediaPlayer::playbackStateChanged, this, &MediaPlayerController::refresh);
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, &MediaPlayerController::refresh);
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, &MediaPlayerController::refresh);
    connect(m_player.get(), &QMediaPlayer::bufferProgressChanged, this,
        &MediaPlayerController::refresh);
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, &MediaPlayerController::refresh);
}

MediaPlayerController::~MediaPlayerController()
{
    // The player goes before its audio output.
    m_player.reset();
}

VideoValue MediaPlayerController::value() const
{
    return m_value;
}

Milliseconds MediaPlayerController::currentPosition() const
{
    return Milliseconds(m_player->position());
}

void MediaPlayerController::initialise()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_player->setSource(m_source);
}

void MediaPlayerController::play()
{
    m_playRequested = true;
    if (!m_loaded) {
        m_playWhenLoaded = true;
        initialise();
        return;
    }
    m_player->play();
}

void MediaPlayerController::pause()
{
    m_playRequested = false;
    m_playWhenLoaded = false;
    m_player->pause();
}

void MediaPlayerController::seekTo(Milliseconds position)
{
    const qint64 duration = m_player->duration();
    qint64 target = std::max<qint64>(0, position.count());
    if (duration > 0)
        target = std::min(target, duration);
    m_player->setPosition(target);
    if (m_player->playbackState() == QMediaPlayer::PausedState) {
        // Once the backend has read to the end of the file (a paused seek near the end does),
        // a paused seek alone shows no frame any more; a play and a pause at once start it
        // again and show the sought frame. The value does not pass through playing meanwhile.
        m_nudging = true;
        m_player->play();
        m_player->pause();
        m_nudging = false;
        refresh();
    }
}

void MediaPlayerController::setLooping(bool looping)
{
    if (looping == m_looping)
        return;
    m_looping = looping;
    Q_EMIT loopingChanged();
}

void MediaPlayerController::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (m_loaded)
        m_player->setSource(source);
    Q_EMIT sourceChanged();
}

void MediaPlayerController::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    m_videoOutput = output;
    m_player->setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

void MediaPlayerController::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::EndOfMedia && !m_playRequested) {
        // The end reached by a paused seek: the clip stays paused there.
        m_player->pause();
    } else if (status == QMediaPlayer::EndOfMedia && m_looping) {
        m_player->setPosition(0);
        m_player->play();
    } else if (status == QMediaPlayer::LoadedMedia
        && m_player->playbackState() == QMediaPlayer::StoppedState) {
        // Paused rather than stopped, so that a seek before the first play shows its frame.
        if (m_playWhenLoaded)
            m_player->play();
        else
            m_player->pause();
        m_playWhenLoaded = false;
    }
    refresh();
}

void MediaPlayerController::refresh()
{
    if (m_nudging)
        return;
    VideoValue next;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    next.playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    next.buffering = status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::StalledMedia;
    next.initialised = m_loaded && m_player->duration() > 0;
    next.duration = Milliseconds(m_player->duration());
    next.position = Milliseconds(m_player->position());
    for (const QMediaTimeRange::Interval &interval : m_player->bufferedTimeRange().intervals())
        next.buffered.append({ Milliseconds(interval.start()), Milliseconds(interval.end()) });
    if (m_player->error() != QMediaPlayer::NoError)
        next.errorDescription = m_player->errorString();
    if (next == m_value)
        return;
    m_value = std::move(next);
    Q_EMIT changed();
}

} // namespace kestrane::player
