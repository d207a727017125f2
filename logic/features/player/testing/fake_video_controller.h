#pragma once
// A playback controller for tests: its value is set by the test, and it records what it was asked.

#include "features/player/video_controller.h"

#include <QStringList>

#include <algorithm>

namespace kestrane::test_support
{

class FakeVideoController : public player::VideoController
{
public:
    player::VideoValue value() const override { return m_value; }
    player::Milliseconds currentPosition() const override { return m_value.position; }

    void initialise() override
    {
        calls.append(QStringLiteral("initialise"));
        m_value.initialised = true;
        Q_EMIT changed();
    }
    void play() override
    {
        calls.append(QStringLiteral("play"));
        update([](player::VideoValue &v) { v.playing = true; });
    }
    void pause() override
    {
        calls.append(QStringLiteral("pause"));
        update([](player::VideoValue &v) { v.playing = false; });
    }
    void seekTo(player::Milliseconds position) override
    {
        // Within the clip once its duration is known, as the player keeps it.
        player::Milliseconds kept = std::max(position, player::Milliseconds(0));
        if (m_value.duration.count() > 0)
            kept = std::min(kept, m_value.duration);
        calls.append(QStringLiteral("seek %1").arg(kept.count()));
        seeks.append(kept);
        update([kept](player::VideoValue &v) { v.position = kept; });
    }
    void setLooping(bool looping) override { this->looping = looping; }

    // Sets the value and tells the listeners.
    template <typename F>
    void update(F change)
    {
        change(m_value);
        Q_EMIT changed();
    }
    void set(player::VideoValue value)
    {
        m_value = std::move(value);
        Q_EMIT changed();
    }

    QStringList calls;
    QList<player::Milliseconds> seeks;
    bool looping = false;

private:
    player::VideoValue m_value;
};

} // namespace kestrane::test_support
