#pragma once
// The playback controller over Qt Multimedia's QMediaPlayer (the ffmpeg backend, which the
// program chooses before its application object exists). Made in QML with a source and the
// VideoOutput to draw into; initialise() loads the source.
//
// Looping is done here at the end of the media (a seek to 0 and play), since the player's own
// loop setting does not loop with this backend; and a paused seek plays and pauses the backend at
// once, since after it has read to the end of the file a paused seek alone shows no frame.
// The player runs on a thread of its own (see player_pool.h): nothing here waits for it, and
// what the controller reads is what the player last reported, or where it was last sent.
//
// While paused, a seek lands on a whole frame: the frame whose time holds the target (the last
// one for a target beyond it), and the position is then that frame's start. The backend shows
// the first frame at or after the time it is asked for, and now and then a frame it had under way
// instead; so the controller asks for the time between that frame and the one before it, watches
// the frames the output receives and asks again until the right one is shown. The position the
// controller reports is the start of the frame the output shows (rounded up to the millisecond,
// so that a time code read from it names that frame), not the player's clock, which the backend
// reports only now and then and which runs ahead of the picture.
//
// The QMediaPlayer itself is leased from the pager's PlayerPool (without a pool the controller
// makes its own) when the controller first loads, and given back when the controller ends or
// its video output goes (and no other output takes its place by the next turn of the event
// loop). A controller without a player keeps its source, position and whether it was to play,
// and takes up where it was when it gets a player again. frameShown turns true when the output
// received the first frame of the present source; the frames themselves are watched here, so
// that no frame is handed to QML (a frame held by a script value keeps its decoder's buffers
// until the script engine's next garbage collection).

#include "features/player/player_pool.h"
#include "features/player/video_controller.h"

#include <QMediaPlayer>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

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
    Q_PROPERTY(kestrane::player::PlayerPool *pool READ pool WRITE setPool NOTIFY poolChanged)
    Q_PROPERTY(bool frameShown READ frameShown NOTIFY frameShownChanged)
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
    PlayerPool *pool() const { return m_pool; }
    void setPool(PlayerPool *pool);
    bool frameShown() const { return m_frameShown; }
    // Whether a player is leased now.
    bool hasPlayer() const { return m_backend != nullptr; }

Q_SIGNALS:
    void sourceChanged();
    void videoOutputChanged();
    void loopingChanged();
    void poolChanged();
    void frameShownChanged();

private:
    // Leases a player (when none is held) and loads the source into it when loaded.
    void acquire();
    // Gives the player back, keeping where the clip was.
    void release();
    void outputGone();
    void watchFrames();
    void frameArrived(const QVideoFrame &frame);
    void setFrameShown(bool shown);
    // One frame of the present source in microseconds, 0 while its frame rate is not known.
    double frameDuration() const;
    qint64 lastFrame() const;
    // Whether seeks land on whole frames: pause was asked for last, or the clip ended.
    bool paused() const;
    // Seeks the paused player to that frame (kept within the clip) and watches for it.
    void stepTo(qint64 frame);
    void askForStep();
    // Where the picture is, in milliseconds: the frame shown, or the one a step goes to.
    qint64 shownPosition() const;
    void refresh();
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);

    QPointer<PlayerPool> m_pool;
    std::unique_ptr<PooledPlayer> m_backend;
    QUrl m_source;
    QPointer<QObject> m_videoOutput;
    QMetaObject::Connection m_outputGone;
    QMetaObject::Connection m_frames;
    bool m_frameShown = false;
    bool m_releasePending = false;
    bool m_ending = false;
    // Where a player leased anew starts (the position when the last one was given back).
    std::optional<qint64> m_resumeAt;
    bool m_looping = false;
    bool m_loaded = false;
    bool m_playWhenLoaded = false;
    // Play was asked for last (not pause).
    bool m_playRequested = false;
    // The loop's return to the start is on its way to the player.
    bool m_restarting = false;
    // The start (microseconds) of the frame the output received last since the last seek.
    std::optional<qint64> m_frameStart;
    // The frame a paused seek goes to, until the output shows it.
    struct Step {
        qint64 frame = 0;
        int asked = 0;
    };
    std::optional<Step> m_step;
    VideoValue m_value;
};

} // namespace kestrane::player
