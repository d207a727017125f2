#pragma once
// A FakeVideoController with the face that QML sees of MediaPlayerController: play, pause and
// initialise callable from a script, and the properties initialised, playing, looping and
// videoOutput; so that what a page's script asks of its controller is recorded too.

#include "features/player/testing/fake_video_controller.h"

#include <QPointer>

namespace kestrane::test_support
{

class QmlFakeVideoController : public FakeVideoController
{
    Q_OBJECT
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool looping READ isLooping WRITE setLooping NOTIFY loopingChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY
            videoOutputChanged)
public:
    Q_INVOKABLE void initialise() override { FakeVideoController::initialise(); }
    Q_INVOKABLE void play() override { FakeVideoController::play(); }
    Q_INVOKABLE void pause() override { FakeVideoController::pause(); }

    bool initialised() const { return value().initialised; }
    bool playing() const { return value().playing; }
    bool isLooping() const { return looping; }
    void setLooping(bool on) override
    {
        if (on == looping)
            return;
        FakeVideoController::setLooping(on);
        Q_EMIT loopingChanged();
    }
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output)
    {
        if (output == m_videoOutput)
            return;
        m_videoOutput = output;
        Q_EMIT videoOutputChanged();
    }

Q_SIGNALS:
    void loopingChanged();
    void videoOutputChanged();

private:
    QPointer<QObject> m_videoOutput;
};

} // namespace kestrane::test_support
