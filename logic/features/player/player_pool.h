#pragma once
// A few Qt Multimedia players (each a QMediaPlayer with its audio output) kept for reuse by the
// playback controllers of one pager: a controller leases a player while its page needs one and
// gives it back when the page goes, and the next page's controller takes that player and only
// switches its source. A pager thus holds players for its current page and its neighbours,
// however many clips it pages through.
//
// A player given back is stopped, its source cleared and its output and audio reset before it
// waits; beyond `idleLimit` waiting players, one given back is destroyed.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QAudioOutput;
class QMediaPlayer;

namespace kestrane::player
{

// A player with its audio output (the player goes first).
class PooledPlayer
{
public:
    PooledPlayer();
    ~PooledPlayer();
    PooledPlayer(const PooledPlayer &) = delete;
    PooledPlayer &operator=(const PooledPlayer &) = delete;

    QMediaPlayer *player() const { return m_player.get(); }
    QAudioOutput *audio() const { return m_audio.get(); }
    // Back to the state of a new player: stopped, without source, output or listeners.
    void reset();

private:
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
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
