#pragma once
// The playback controller over Qt Multimedia's QMediaPlayer (the ffmpeg backend, which the
// program chooses before its application object exists). Made in QML with a source and the
// VideoOutput to draw into; initialise() loads the source.
//
// Looping is done here at the end of the media (a seek to 0 and play), since the player's own
// loop setting does not loop with this backend; and a paused seek plays and pauses the backend at
// once, since after it has read to the end of the file a paused seek alone shows no frame.

#include "features/player/video_controller.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAudioOutput;

namespace kestrane::player
{

class MediaPlayerController : public VideoController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(bool looping READ looping WRITE setLooping NOTIFY loopingChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
public:
    explicit MediaPlayerController(QObject *parent = nullptr);
    ~MediaPlayerController() override;

    VideoValue value() const override;
    Milliseconds currentPosition() const override;

    Q_INVOKABLE void initialise() override;
    Q_INVOKABLE void play() override;
    Q_INVOKABLE void pause() override;
    void seekTo(Milliseconds position) override;
    Q_INVOKABLE void seek(qint64 milliseconds) { seekTo(Milliseconds(milliseconds)); }
    void setLooping(bool looping) override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    bool looping() const { return m_looping; }
    bool playing() const { return m_value.playing; }
    bool initialised() const { return m_value.initialised; }

Q_SIGNALS:
    void sourceChanged();
    void videoOutputChanged();
    void loopingChanged();

private:
    void refresh();
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    QUrl m_source;
    QPointer<QObject> m_videoOutput;
    bool m_looping = false;
    bool m_loaded = false;
    bool m_playWhenLoaded = false;
    // Play was asked for last (not pause).
    bool m_playRequested = false;
    // A paused seek is playing and pausing the backend: no value goes out meanwhile.
    bool m_nudging = false;
    VideoValue m_value;
};

} // namespace kestrane::player
