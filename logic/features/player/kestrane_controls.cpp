#include "features/player/kestrane_controls.h"

#include "features/player/full_screen_notifier.h"
#include "features/silverstack/time_code.h"
#include "state/set_if_changed.h"
#include "utils/bisect.h"

#include <QtMath>

#include <cmath>
#include <exception>

namespace kestrane::player
{

namespace
{

constexpr async::Duration kHideDelay { 2000 };
// A skip that would land closer than this to the position goes one speech start further.
constexpr qint64 kSkipGap = 800;

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDuration(Milliseconds duration)
{
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = total / 3600;
    const qint64 rest = total % 3600;
    const QString minutesSeconds = twoDigits(rest / 60) + QLatin1Char(':') + twoDigits(rest % 60);
    return hours == 0 ? minutesSeconds : twoDigits(hours) + QLatin1Char(':') + minutesSeconds;
}

QList<qint64> speechStartsOf(const QList<std::pair<double, double>> &segments)
{
    QList<qint64> starts;
    starts.reserve(segments.size());
    for (const auto &segment : segments)
        starts.append(static_cast<qint64>(std::trunc(segment.first)) * 1000);
    return starts;
}

QList<std::pair<double, double>> speechSegmentsFromVariant(const QVariantList &segments)
{
    QList<std::pair<double, double>> result;
    for (const QVariant &segment : segments) {
        const QVariantList pair = segment.toList();
        if (pair.size() == 2)
            result.append({ pair.at(0).toDouble(), pair.at(1).toDouble() });
    }
    return result;
}

QVariantList speechSegmentsToVariant(const QList<std::pair<double, double>> &segments)
{
    QVariantList result;
    for (const auto &[start, end] : segments)
        result.append(QVariant(QVariantList { start, end }));
    return result;
}

KestraneControls::KestraneControls(QObject *parent)
    : QObject(parent)
{
}

KestraneControls::KestraneControls(async::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

KestraneControls::~KestraneControls()
{
    QObject::disconnect(m_valueConnection);
}

async::Clock &KestraneControls::clock() const
{
    return m_clock ? *m_clock : async::defaultClock();
}

void KestraneControls::setController(VideoController *controller)
{
    if (!state::setIfChanged(m_controller, controller))
        return;
    start();
    Q_EMIT controllerChanged();
}

void KestraneControls::setControllerObject(QObject *controller)
{
    setController(qobject_cast<VideoController *>(controller));
}

QObject *KestraneControls::fullScreenObject() const
{
    return m_fullScreen;
}

void KestraneControls::setFullScreenObject(QObject *notifier)
{
    setFullScreen(qobject_cast<FullScreenNotifier *>(notifier));
}

void KestraneControls::setFullScreen(FullScreenNotifier *notifier)
{
    if (notifier == m_fullScreen)
        return;
    if (m_fullScreen)
        disconnect(m_fullScreen, nullptr, this, nullptr);
    m_fullScreen = notifier;
    if (m_fullScreen)
        connect(m_fullScreen, &state::ChangeNotifier::changed, this,
            &KestraneControls::fullScreenChanged);
    Q_EMIT fullScreenChanged();
}

void KestraneControls::setTimeCode(const QString &timeCode)
{
    if (state::setIfChanged(m_timeCode, timeCode))
        Q_EMIT displayChanged();
}

void KestraneControls::setFrameRate(double frameRate)
{
    if (!state::setIfChanged(m_frameRate, frameRate))
        return;
    if (m_initialised)
        start();
    Q_EMIT frameRateChanged();
    Q_EMIT displayChanged();
}

void KestraneControls::setSpeechSegments(QList<std::pair<double, double>> segments)
{
    if (!state::setIfChanged(m_segments, std::move(segments)))
        return;
    m_speechStarts = speechStartsOf(m_segments);
    Q_EMIT speechSegmentsChanged();
}

QVariantList KestraneControls::speechSegmentsVariant() const
{
    return speechSegmentsToVariant(m_segments);
}

void KestraneControls::setSpeechSegmentsVariant(const QVariantList &segments)
{
    setSpeechSegments(speechSegmentsFromVariant(segments));
}

void KestraneControls::setShowTimecode(bool show)
{
    if (state::setIfChanged(m_showTimecode, show))
        Q_EMIT displayChanged();
}

void KestraneControls::setSettingsObject(QObject *settings)
{
    setSettings(qobject_cast<PlayerSettings *>(settings));
}

void KestraneControls::setSettings(PlayerSettings *settings)
{
    if (settings == m_settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings) {
        connect(m_settings, &PlayerSettings::showTimecodeChanged, this,
            [this] { setShowTimecode(m_settings->showTimecode()); });
        setShowTimecode(m_settings->showTimecode());
    }
    Q_EMIT settingsChanged();
}

void KestraneControls::start()
{
    if (m_controller != m_listened || !m_initialised) {
        QObject::disconnect(m_valueConnection);
        m_hideTimer.cancel();
        m_positionTimer.cancel();
        m_listened = m_controller;
        m_initialised = false;
        if (!m_controller)
            return;
        m_valueConnection = connect(m_controller, &VideoController::changed, this, [this] {
            if (!m_controller)
                return;
            m_latest = m_controller->value();
            Q_EMIT valueChanged();
            Q_EMIT displayChanged();
        });
        m_speechStarts = speechStartsOf(m_segments);
        m_latest = m_controller->value();
        startHideTimer();
        m_initialised = true;
        Q_EMIT valueChanged();
    }
    // A new frame period takes effect at once.
    m_positionTimer.cancel();
    updatePositionTimer();
}

qint64 KestraneControls::frameStep() const
{
    if (!(m_frameRate > 0.0) || !std::isfinite(m_frameRate))
        return 0;
    return std::llround(1000.0 / m_frameRate);
}

void KestraneControls::updatePositionTimer()
{
    // The position is polled once per frame period while the controls are shown, and not at all
    // while they are hidden; a frame rate of 0 or less gives no period and no polling.
    const double period
        = m_frameRate > 0.0 && std::isfinite(m_frameRate) ? std::floor(1000.0 / m_frameRate) : 0.0;
    if (!m_initialised || m_hidden || period < 1.0) {
        m_positionTimer.cancel();
        return;
    }
    if (!m_positionTimer.isActive())
        m_positionTimer = clock().periodic(
            async::Duration(static_cast<qint64>(period)), [this] { pollPosition(); });
}

void KestraneControls::pollPosition()
{
    if (m_hidden || !m_controller)
        return;
    readPosition();
}

void KestraneControls::readPosition()
{
    if (m_controller->value().initialised)
        m_position = m_controller->currentPosition();
    Q_EMIT displayChanged();
}

void KestraneControls::catchUpPosition()
{
    // While the position is polled it is at most one frame period old, and it is what the
    // display shows; while it is not (hidden controls, no frame period), the player has moved on.
    if (m_controller && !m_positionTimer.isActive())
        readPosition();
}

void KestraneControls::setHidden(bool hidden)
{
    if (state::setIfChanged(m_hidden, hidden))
        Q_EMIT hiddenChanged();
    updatePositionTimer();
}

void KestraneControls::startHideTimer()
{
    m_hideTimer = clock().singleShot(kHideDelay, [this] { setHidden(true); });
}

void KestraneControls::restartHideTimer()
{
    m_hideTimer.cancel();
    startHideTimer();
    setHidden(false);
}

bool KestraneControls::showSpinner() const
{
    return m_latest.buffering || (!m_latest.playing && m_latest.duration.count() == 0);
}

bool KestraneControls::showFullScreenButton() const
{
    // The desktop always shows it; force full screen matters on phones and tablets only.
    return true;
}

bool KestraneControls::fullScreenOn() const
{
    return m_fullScreen && m_fullScreen->enabled();
}

QString KestraneControls::positionText() const
{
    if (m_showTimecode && !m_timeCode.isEmpty()) {
        try {
            silverstack::TimeCode code = silverstack::TimeCode::fromString(m_frameRate, m_timeCode);
            code.addDuration(m_position);
            return code.toString();
        } catch (const std::exception &) {
            // An unreadable time code shows the times instead.
        }
    }
    return formatDuration(m_position) + QStringLiteral(" / ") + formatDuration(m_latest.duration);
}

void KestraneControls::playPause()
{
    if (!m_controller)
        return;
    catchUpPosition();
    if (m_latest.playing) {
        m_hideTimer.cancel();
        setHidden(false);
        m_controller->pause();
        // The picture shows the frame that the position display shows.
        m_controller->seekTo(m_position);
        readPosition();
        return;
    }
    restartHideTimer();
    if (!m_controller->value().initialised)
        m_controller->initialise();
    m_controller->play();
}

void KestraneControls::skipForward()
{
    catchUpPosition();
    restartHideTimer();
    if (!m_controller)
        return;
    const qint64 p = m_position.count();
    if (m_latest.playing) {
        qint64 a = utils::getRight(m_speechStarts, p);
        if (a == p || a - p < kSkipGap)
            a = utils::getRight(m_speechStarts, a + kSkipGap);
        m_controller->seekTo(Milliseconds(a));
        return;
    }
    stepFrames(1);
}

void KestraneControls::skipBack()
{
    catchUpPosition();
    restartHideTimer();
    if (!m_controller || !m_controller->value().initialised)
        return;
    const qint64 p = m_position.count();
    if (m_latest.playing) {
        qint64 a = utils::getLeft(m_speechStarts, p);
        if (a == p || p - a < kSkipGap)
            a = utils::getLeft(m_speechStarts, a + kSkipGap);
        m_controller->seekTo(Milliseconds(a));
        return;
    }
    stepFrames(-1);
}

void KestraneControls::stepFrames(int frames)
{
    const qint64 step = frameStep();
    if (!step)
        return;
    // From the frame shown now, even within a frame period of the last poll (a held key), and
    // the display names the frame that the picture goes to at once.
    readPosition();
    m_controller->seekTo(m_position + Milliseconds(frames * step));
    readPosition();
}

bool KestraneControls::handleKeyPress(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        playPause();
        return true;
    case Qt::Key_J:
    case Qt::Key_Left:
        skipBack();
        return true;
    case Qt::Key_L:
    case Qt::Key_Right:
        skipForward();
        return true;
    case Qt::Key_F:
        if (m_fullScreen)
            m_fullScreen->toggle();
        return true;
    case Qt::Key_Escape:
        // Only the application's mode: the key travels on to the window.
        if (m_fullScreen)
            m_fullScreen->setEnabled(false);
        return false;
    default:
        return false;
    }
}

void KestraneControls::pointerEntered()
{
    setHidden(false);
}

void KestraneControls::pointerExited()
{
    setHidden(true);
}

void KestraneControls::tapped()
{
    if (m_hidden)
        restartHideTimer();
    else
        setHidden(true);
}

void KestraneControls::backTapped()
{
    catchUpPosition();
    restartHideTimer();
    if (m_initialised)
        skipBack();
}

void KestraneControls::playTapped()
{
    catchUpPosition();
    restartHideTimer();
    if (m_initialised)
        playPause();
}

void KestraneControls::forwardTapped()
{
    catchUpPosition();
    restartHideTimer();
    if (m_initialised)
        skipForward();
}

void KestraneControls::positionTapped()
{
    restartHideTimer();
    setShowTimecode(!m_showTimecode);
    if (m_settings)
        m_settings->setShowTimecode(m_showTimecode);
    Q_EMIT showTimecodeToggled(m_showTimecode);
}

void KestraneControls::waveformTapped()
{
    restartHideTimer();
    Q_EMIT waveformRequested();
}

void KestraneControls::fullScreenTapped()
{
    if (m_fullScreen)
        m_fullScreen->toggle();
}

void KestraneControls::dragStarted()
{
    m_dragging = true;
    m_hideTimer.cancel();
    Q_EMIT hiddenChanged();
}

void KestraneControls::dragEnded()
{
    m_dragging = false;
    startHideTimer();
    Q_EMIT hiddenChanged();
}

} // namespace kestrane::player
