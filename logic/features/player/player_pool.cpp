#include "features/player/player_pool.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace kestrane::player
{

namespace
{

// The players' threads still running. At the program's end they get a while to end, so that
// no player is still taking itself apart while the program's libraries are unloaded; one that
// waits on a server longer is left.
QMutex g_threadsLock;
std::vector<QThread *> g_threads;

void waitForPlayerThreads()
{
    std::vector<QThread *> running;
    {
        QMutexLocker lock(&g_threadsLock);
        running = g_threads;
    }
    const QDeadlineTimer deadline(3000);
    for (QThread *thread : running)
        thread->wait(deadline);
}

void track(QThread *thread)
{
    static const bool routine = [] {
        qAddPostRoutine(waitForPlayerThreads);
        return true;
    }();
    Q_UNUSED(routine);
    QMutexLocker lock(&g_threadsLock);
    g_threads.push_back(thread);
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker lock(&g_threadsLock);
            std::erase(g_threads, thread);
        },
        Qt::DirectConnection);
}

} // namespace

// What the player's thread and the decoder's threads share with the handle on the window's
// thread.
struct PooledPlayer::Link {
    QMutex mutex;
    // Null once the handle is gone.
    PooledPlayer *handle = nullptr;
    // The newest frame not yet shown, and whether its showing is queued.
    QVideoFrame frame;
    bool framePending = false;
    // Closed from a reset until the player's thread has carried it out: frames of the earlier
    // source are dropped.
    bool framesOpen = true;

    // Queues f(handle) on the handle's thread while the handle lives.
    template <typename F> void toHandle(F f)
    {
        QMutexLocker lock(&mutex);
        if (PooledPlayer *h = handle)
            QMetaObject::invokeMethod(
                h, [h, f = std::move(f)] { f(*h); }, Qt::QueuedConnection);
    }
};

// The player's side, on the player's thread.
class PooledPlayer::Side : public QObject
{
public:
    Side(std::shared_ptr<Link> link, std::unique_ptr<QVideoSink> sink, bool withAudio)
        : m_link(std::move(link))
        , m_sink(std::move(sink))
        , m_withAudio(withAudio)
    {
    }
    ~Side() override
    {
        // The player goes before its audio output and its sink.
        m_player.reset();
        m_audio.reset();
        m_sink.reset();
    }

    void start()
    {
        m_audio = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        if (m_withAudio)
            m_player->setAudioOutput(m_audio.get());
        m_player->setVideoSink(m_sink.get());
        // The frames arrive on the decoder's renderer thread.
        connect(
            m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
            [link = m_link](const QVideoFrame &frame) {
                QMutexLocker lock(&link->mutex);
                if (!link->framesOpen || !link->handle)
                    return;
                link->frame = frame;
                if (std::exchange(link->framePending, true))
                    return;
                QMetaObject::invokeMethod(
                    link->handle,
                    [link, h = link->handle] {
                        QVideoFrame next;
                        {
                            QMutexLocker lock(&link->mutex);
                            link->framePending = false;
                            next = std::exchange(link->frame, QVideoFrame());
                        }
                        if (next.isValid())
                            h->show(next);
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        QMediaPlayer *p = m_player.get();
        connect(p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            m_statuses.append(s);
            changed();
        });
        connect(p, &QMediaPlayer::playbackStateChanged, this, &Side::changed);
        connect(p, &QMediaPlayer::durationChanged, this, &Side::changed);
        connect(p, &QMediaPlayer::positionChanged, this, &Side::changed);
        connect(p, &QMediaPlayer::bufferProgressChanged, this, &Side::changed);
        connect(p, &QMediaPlayer::errorOccurred, this, &Side::changed);
    }

    void run(quint64 number, const Command &command)
    {
        m_running = true;
        command(*m_player);
        m_running = false;
        m_done = number;
        send();
    }

    void reset(quint64 number, quint64 generation)
    {
        m_running = true;
        m_player->stop();
        m_player->setSource(QUrl());
        m_player->setPlaybackRate(1.0);
        m_player->setLoops(1);
        m_audio->setMuted(false);
        m_audio->setVolume(1.0f);
        m_running = false;
        m_statuses.clear();
        m_generation = generation;
        m_done = number;
        {
            QMutexLocker lock(&m_link->mutex);
            m_link->framesOpen = true;
        }
        send();
    }

private:
    void changed()
    {
        // What a command does is reported once, when it is done.
        if (!m_running)
            send();
    }

    void send()
    {
        const QMediaPlayer *p = m_player.get();
        PlayerReport report;
        report.state = p->playbackState();
        report.status = p->mediaStatus();
        report.duration = p->duration();
        report.position = p->position();
        report.frameRate = p->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
        report.buffered = p->bufferedTimeRange();
        report.error = p->error();
        if (report.error != QMediaPlayer::NoError)
            report.errorString = p->errorString();
        m_link->toHandle([generation = m_generation, done = m_done, report = std::move(report),
                             statuses = std::exchange(m_statuses, {})](PooledPlayer &handle) {
            handle.take(generation, done, report, statuses);
        });
    }

    const std::shared_ptr<Link> m_link;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    const bool m_withAudio;
    QList<QMediaPlayer::MediaStatus> m_statuses;
    quint64 m_generation = 0;
    quint64 m_done = 0;
    bool m_running = false;
};

PooledPlayer::PooledPlayer()
    : m_link(std::make_shared<Link>())
{
    m_link->handle = this;
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("media player"));
    // The sink is made here, so that the media backend is first set up on the window's thread.
    auto sink = std::make_unique<QVideoSink>();
    sink->moveToThread(thread);
    // Without any audio device the backend's audio thread writes to a sink that never opened
    // (and crashes): a machine without one plays the picture alone.
    m_side = new Side(m_link, std::move(sink), !QMediaDevices::audioOutputs().isEmpty());
    m_side->moveToThread(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    track(thread);
    thread->start();
    QMetaObject::invokeMethod(
        m_side, [side = m_side] { side->start(); }, Qt::QueuedConnection);
}

PooledPlayer::~PooledPlayer()
{
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->handle = nullptr;
    }
    // The side goes on its own thread (deferred deletions run as the thread ends), and the
    // thread then ends; nothing here waits for either.
    QMetaObject::invokeMethod(
        m_side,
        [side = m_side] {
            side->deleteLater();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void PooledPlayer::post(Command command)
{
    const quint64 number = ++m_posted;
    QMetaObject::invokeMethod(
        m_side,
        [side = m_side, number, command = std::move(command)] { side->run(number, command); },
        Qt::QueuedConnection);
}

void PooledPlayer::seek(qint64 position)
{
    seekWith(position, false);
}

void PooledPlayer::step(qint64 position)
{
    seekWith(position, true);
}

void PooledPlayer::seekWith(qint64 position, bool fromStopped)
{
    post([position, fromStopped](QMediaPlayer &p) {
        p.setPosition(position);
        const QMediaPlayer::PlaybackState state = p.playbackState();
        if (state == QMediaPlayer::PausedState
            || (fromStopped && state == QMediaPlayer::StoppedState)) {
            p.play();
            p.pause();
        }
    });
    m_seekTarget = position;
    m_seekCommand = m_posted;
}

void PooledPlayer::setSource(const QUrl &source)
{
    post([source](QMediaPlayer &p) { p.setSource(source); });
}

void PooledPlayer::setOutput(QVideoSink *sink)
{
    m_output = sink;
}

void PooledPlayer::reset()
{
    m_output.clear();
    m_report = PlayerReport();
    m_seekTarget.reset();
    const quint64 generation = ++m_generation;
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->framesOpen = false;
        m_link->frame = QVideoFrame();
    }
    const quint64 number = ++m_posted;
    QMetaObject::invokeMethod(
        m_side, [side = m_side, number, generation] { side->reset(number, generation); },
        Qt::QueuedConnection);
}

void PooledPlayer::take(quint64 generation, quint64 done, const PlayerReport &report,
    const QList<QMediaPlayer::MediaStatus> &statuses)
{
    if (generation != m_generation)
        return;
    m_report = report;
    if (m_seekTarget && done >= m_seekCommand)
        m_seekTarget.reset();
    Q_EMIT reported(statuses);
}

void PooledPlayer::show(const QVideoFrame &frame)
{
    if (m_output)
        m_output->setVideoFrame(frame);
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
