#pragma once
// A few Qt Multimedia players (each a QMediaPlayer with its audio output) kept for reuse by the
// playback controllers of one pager: a controller leases a player while its page needs one and
// gives it back when the page goes, and the next page's controller takes that player and only
// switches its source. A pager thus holds players for its current page and its neighbours,
// however many clips it pages through.
//
// A player given back is stopped, its source cleared and its output and audio reset before it
// waits; beyond `idleLimit` waiting players, one given back is destroyed.
//
// Each player lives on a thread of its own: Qt 6.4's ffmpeg backend reads from the network on
// the thread that calls it (opening a source, a seek) and holds its demuxer's lock while its
// own thread reads, so a server that is slow to answer would hold the window's thread for as
// long. The window's thread posts commands to the player's thread (run in the order posted) and
// reads the state that thread last reported; the frames are handed to the output's sink on the
// window's thread, the newest one only when several wait.

#include <QMediaPlayer>
#include <QMediaTimeRange>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVideoFrame;
class QVideoSink;

namespace kestrane::player
{

// A player's state as its thread reported it.
struct PlayerReport {
    QMediaPlayer::PlaybackState state = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
    qint64 duration = 0;
    qint64 position = 0;
    // Frames per second of the source's video, 0 while not known.
    double frameRate = 0;
    QMediaTimeRange buffered;
    QMediaPlayer::Error error = QMediaPlayer::NoError;
    QString errorString;
};

// A player with its audio output on a thread of its own, driven from the window's thread.
class PooledPlayer : public QObject
{
    Q_OBJECT
public:
    PooledPlayer();
    // Returns at once: the player ends on its own thread, which then ends too.
    ~PooledPlayer() override;
    PooledPlayer(const PooledPlayer &) = delete;
    PooledPlayer &operator=(const PooledPlayer &) = delete;

    using Command = std::function<void(QMediaPlayer &)>;
    // Runs command with the player on its thread, after every command posted before.
    void post(Command command);
    // The state last reported.
    const PlayerReport &report() const { return m_report; }
    // The reported position, or the target of a seek that the player has not yet carried out.
    qint64 position() const { return m_seekTarget.value_or(m_report.position); }
    // Seeks to position; a paused player then plays and pauses at once (one report), since
    // after it has read to the end of the file a paused seek alone shows no frame.
    void seek(qint64 position);
    // Seeks to position and, unless the player plays by then, plays and pauses it at once (one
    // report): a paused frame step, which also ends a stopped player paused on its frame.
    void step(qint64 position);
    void setSource(const QUrl &source);
    // Where the frames go (a sink of the window's thread), or none.
    void setOutput(QVideoSink *sink);
    // Back to the state of a new player: stopped, without source, output or listeners. What
    // the player reports of its earlier source is no longer passed on.
    void reset();

Q_SIGNALS:
    // A new report; statuses holds the media statuses the player went through since the last
    // one, in order.
    void reported(const QList<QMediaPlayer::MediaStatus> &statuses);

private:
    class Side;
    struct Link;

    void seekWith(qint64 position, bool fromStopped);
    void take(quint64 generation, quint64 done, const PlayerReport &report,
        const QList<QMediaPlayer::MediaStatus> &statuses);
    void show(const QVideoFrame &frame);

    std::shared_ptr<Link> m_link;
    Side *m_side = nullptr;
    PlayerReport m_report;
    QPointer<QVideoSink> m_output;
    // Resets so far; reports of an earlier generation are dropped.
    quint64 m_generation = 0;
    quint64 m_posted = 0;
    quint64 m_seekCommand = 0;
    std::optional<qint64> m_seekTarget;
};

class PlayerPool : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pager's model")
public:
    // The current page and one neighbour on each side.
    static constexpr int kDefaultIdleLimit = 3;

    explicit PlayerPool(int idleLimit = kDefaultIdleLimit, QObject *parent = nullptr);
    ~PlayerPool() override;

    // A waiting player, or a new one when none waits.
    std::unique_ptr<PooledPlayer> take();
    // Gives a player back (reset here); null is ignored.
    void give(std::unique_ptr<PooledPlayer> player);

    int idleLimit() const { return m_idleLimit; }
    int idleCount() const { return static_cast<int>(m_idle.size()); }
    // Players leased now.
    int leasedCount() const { return m_leased; }
    // Players made over the pool's life.
    int madeCount() const { return m_made; }

private:
    int m_idleLimit;
    std::vector<std::unique_ptr<PooledPlayer>> m_idle;
    int m_leased = 0;
    int m_made = 0;
};

} // namespace kestrane::player
