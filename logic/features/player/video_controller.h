#pragma once
// The thin playback controller under the player's controls: what the controls read (playing,
// buffering, initialised, duration, position, buffered ranges, error) and what they ask (play,
// pause, seek, initialise, loop). MediaPlayerController drives Qt Multimedia; tests use
// testing/fake_video_controller.h, so that the controls' logic runs without decoding.

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <utility>

namespace kestrane::player
{

using Milliseconds = std::chrono::milliseconds;

struct VideoValue {
    bool playing = false;
    bool buffering = false;
    bool initialised = false;
    Milliseconds duration { 0 };
    Milliseconds position { 0 };
    // Buffered ranges, start and end.
    QList<std::pair<Milliseconds, Milliseconds>> buffered;
    // The description of the playback error, empty while there is none.
    QString errorDescription;

    bool hasError() const { return !errorDescription.isEmpty(); }
    bool operator==(const VideoValue &) const = default;
};

class VideoController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual VideoValue value() const = 0;
    // The current playback position, asked of the player now (the value may lag behind).
    virtual Milliseconds currentPosition() const = 0;

    // Loads the media; the value turns initialised once the player knows the duration.
    virtual void initialise() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Targets outside the clip are kept within it.
    virtual void seekTo(Milliseconds position) = 0;
    virtual void setLooping(bool looping) = 0;

Q_SIGNALS:
    // Any change of value().
    void changed();
};

} // namespace kestrane::player
