#include "features/player/player_pool.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace kestrane::player
{

PooledPlayer::PooledPlayer()
    : m_audio(std::make_unique<QAudioOutput>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    // Without any audio device the backend's audio thread writes to a sink that never opened
    // (and crashes): a machine without one plays the picture alone.
    if (!QMediaDevices::audioOutputs().isEmpty())
        m_player->setAudioOutput(m_audio.get());
}

PooledPlayer::~PooledPlayer()
{
    // The player goes before its audio output.
    m_player.reset();
}

void PooledPlayer::reset()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_player->setVideoSink(nullptr);
    m_player->setPlaybackRate(1.0);
    m_player->setLoops(1);
    m_audio->setMuted(false);
    m_audio->setVolume(1.0f);
}

PlayerPool::PlayerPool(int idleLimit, QObject *parent)
    : QObject(parent)
    , m_idleLimit(std::max(0, idleLimit))
{
}

PlayerPool::~PlayerPool() = default;

std::unique_ptr<PooledPlayer> PlayerPool::take()
{
    ++m_leased;
    if (!m_idle.empty()) {
        std::unique_ptr<PooledPlayer> player = std::move(m_idle.back());
        m_idle.pop_back();
        return player;
    }
    ++m_made;
    return std::make_unique<PooledPlayer>();
}

void PlayerPool::give(std::unique_ptr<PooledPlayer> player)
{
    if (!player)
        return;
    m_leased = std::max(0, m_leased - 1);
    player->reset();
    if (static_cast<int>(m_idle.size()) < m_idleLimit)
        m_idle.push_back(std::move(player));
}

} // namespace kestrane::player
