#pragma once
// The logic of the player's own controls (KestraneControls.qml is their face): showing and
// hiding, the position polled once per frame period while shown, play and pause, the skips by
// speech block while playing and by frame while paused, the keys and the position display.
//
// Made in QML, the controls take the playback controller, the full-screen switch and the clip's
// values as properties and run their timers on the default clock; tests hand in a clock.

#include "async/clock.h"
#include "features/player/full_screen_notifier.h"
#include "features/player/player_settings.h"
#include "features/player/video_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <utility>

namespace kestrane::player
{

// Whole hours, then minutes and seconds of the rest, two digits at least; no hours part below
// one hour: 65 s gives "01:05", 3723 s gives "01:02:03".
QString formatDuration(Milliseconds duration);
// For each segment (start, end in seconds) its start's whole seconds times 1000.
QList<qint64> speechStartsOf(const QList<std::pair<double, double>> &segments);
// Speech segments from QML: a list of two-number lists.
QList<std::pair<double, double>> speechSegmentsFromVariant(const QVariantList &segments);
QVariantList speechSegmentsToVariant(const QList<std::pair<double, double>> &segments);

// Its QML name is KestraneControlsModel; KestraneControls is the face.
class KestraneControls : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(KestraneControlsModel)
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY
            controllerChanged)
    Q_PROPERTY(QObject *fullScreenNotifier READ fullScreenObject WRITE setFullScreenObject NOTIFY
            fullScreenChanged)
    Q_PROPERTY(QString timeCode READ timeCode WRITE setTimeCode NOTIFY displayChanged)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
    Q_PROPERTY(QVariantList speechSegments READ speechSegmentsVariant WRITE setSpeechSegmentsVariant
            NOTIFY speechSegmentsChanged)
    // The user settings of the players: the controls read "showTimecode" from them, follow its
    // changes and write it when the display is tapped.
    Q_PROPERTY(QObject *settings READ settingsObject WRITE setSettingsObject NOTIFY settingsChanged)
    // Whether the display shows the time code; a tap on the display flips it
    // (showTimecodeToggled) and stores it in the settings.
    Q_PROPERTY(bool showTimecode READ showTimecode WRITE setShowTimecode NOTIFY displayChanged)
    Q_PROPERTY(bool forceFullScreen MEMBER m_forceFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool showFullScreenButton READ showFullScreenButton NOTIFY fullScreenChanged)
    Q_PROPERTY(bool fullScreenOn READ fullScreenOn NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY hiddenChanged)
    Q_PROPERTY(double middleOpacity READ middleOpacity NOTIFY hiddenChanged)
    Q_PROPERTY(double barOpacity READ barOpacity NOTIFY hiddenChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY valueChanged)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY valueChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY displayChanged)

public:
    explicit KestraneControls(QObject *parent = nullptr);
    // clock: null for the default clock.
    explicit KestraneControls(async::Clock *clock, QObject *parent = nullptr);
    ~KestraneControls() override;

    VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);
    FullScreenNotifier *fullScreen() const { return m_fullScreen; }
    void setFullScreen(FullScreenNotifier *notifier);
    QString timeCode() const { return m_timeCode; }
    void setTimeCode(const QString &timeCode);
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double frameRate);
    const QList<std::pair<double, double>> &speechSegments() const { return m_segments; }
    void setSpeechSegments(QList<std::pair<double, double>> segments);
    bool showTimecode() const { return m_showTimecode; }
    void setShowTimecode(bool show);
    PlayerSettings *settings() const { return m_settings; }
    void setSettings(PlayerSettings *settings);

    bool hidden() const { return m_hidden; }
    bool dragging() const { return m_dragging; }
    double middleOpacity() const { return (m_hidden || m_dragging) ? 0.0 : 1.0; }
    double barOpacity() const { return m_hidden ? 0.0 : 1.0; }
    bool playing() const { return m_latest.playing; }
    bool showSpinner() const;
    bool showFullScreenButton() const;
    bool fullScreenOn() const;
    Milliseconds position() const { return m_position; }
    const QList<qint64> &speechStarts() const { return m_speechStarts; }
    QString positionText() const;
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    bool positionTimerActive() const { return m_positionTimer.isActive(); }

    Q_INVOKABLE void skipForward();
    Q_INVOKABLE void skipBack();
    Q_INVOKABLE void playPause();
    // A key press (Qt::Key); true when the key was handled.
    Q_INVOKABLE bool handleKeyPress(int key);

    // Pointer input of the face.
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void backTapped();
    Q_INVOKABLE void playTapped();
    Q_INVOKABLE void forwardTapped();
    Q_INVOKABLE void positionTapped();
    Q_INVOKABLE void waveformTapped();
    Q_INVOKABLE void fullScreenTapped();
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragEnded();
    // Cancels the hide timer, starts it anew and shows the controls.
    Q_INVOKABLE void restartHideTimer();

Q_SIGNALS:
    void controllerChanged();
    void settingsChanged();
    void fullScreenChanged();
    void frameRateChanged();
    void speechSegmentsChanged();
    void hiddenChanged();
    void valueChanged();
    void displayChanged();
    void showTimecodeToggled(bool show);
    void waveformRequested();

private:
    QObject *controllerObject() const { return m_controller; }
    void setControllerObject(QObject *controller);
    QObject *settingsObject() const { return m_settings; }
    void setSettingsObject(QObject *settings);
    QObject *fullScreenObject() const;
    void setFullScreenObject(QObject *notifier);
    QVariantList speechSegmentsVariant() const;
    void setSpeechSegmentsVariant(const QVariantList &segments);

    async::Clock &clock() const;
    void start();
    void setHidden(bool hidden);
    void startHideTimer();
    void updatePositionTimer();
    void pollPosition();
    // The controller's position now, for the display.
    void readPosition();
    // Reads the position when it is not being polled, so that an action starts where the player
    // is rather than where the controls last looked.
    void catchUpPosition();
    // One frame in whole milliseconds, 0 when the frame rate gives none.
    qint64 frameStep() const;
    // A paused step by that many frames.
    void stepFrames(int frames);

    async::Clock *m_clock = nullptr;
    QPointer<VideoController> m_controller;
    QPointer<VideoController> m_listened;
    QPointer<FullScreenNotifier> m_fullScreen;
    QPointer<PlayerSettings> m_settings;
    QMetaObject::Connection m_valueConnection;
    QString m_timeCode;
    double m_frameRate = 25.0;
    QList<std::pair<double, double>> m_segments;
    QList<qint64> m_speechStarts;
    bool m_showTimecode = true;
    bool m_forceFullScreen = false;

    VideoValue m_latest;
    bool m_hidden = true;
    bool m_dragging = false;
    bool m_initialised = false;
    Milliseconds m_position { 0 };
    async::TimerHandle m_hideTimer;
    async::TimerHandle m_positionTimer;
};

} // namespace kestrane::player
