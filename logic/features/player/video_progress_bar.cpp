/*
 * Turns a controller's playback value into a list of plain shapes, paints them, and turns pointer
 * movement back into seeks. Each change the controller signals schedules a repaint, and painting
 * reads the value afresh, so no copy of the playback state is kept here. The mouse handlers
 * recognise a press or a drag and pass it to the tap and drag methods, which scripts can call as
 * well. A drag runs start, updates, end: the start remembers whether the clip was playing and
 * pauses it, and the end resumes it.
 */
#include "features/player/video_progress_bar.h"

#include "features/player/kestrane_controls.h"
#include "state/set_if_changed.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QCursor>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>

namespace kestrane::player
{

QList<ProgressBarShape> progressBarShapes(const VideoValue &value,
    const QList<std::pair<double, double>> &speechSegments, const QSizeF &size,
    const ProgressBarColours &colours)
{
    const qreal w = size.width();
    const qreal y0 = size.height() / 2;
    QList<ProgressBarShape> shapes;
    shapes.append({ QRectF(0, y0, w, 2), 4, colours.background });
    // Without a duration nothing can be placed on the track.
    const double duration = static_cast<double>(value.duration.count());
    if (!value.initialised || !(duration > 0))
        return shapes;
    // Milliseconds to pixels: in a 10000 ms clip on a bar 200 wide, 2500 ms lands at 50. The early
    // return above keeps the divisor positive.
    const auto x = [&](double milliseconds) { return milliseconds / duration * w; };
    for (const auto &[start, end] : value.buffered) {
        const qreal left = x(static_cast<double>(start.count()));
        shapes.append({ QRectF(left, y0, x(static_cast<double>(end.count())) - left, 2), 4,
            colours.buffered });
    }
    const double position = static_cast<double>(value.position.count());
    for (const auto &[start, end] : speechSegments) {
        // Speech segments are in seconds, the rest of the value in milliseconds. A segment turns
        // to the played colour as a whole once its end is reached: one from 2 to 4 s keeps the
        // buffered colour at 3999 ms.
        const qreal left = x(start * 1000);
        shapes.append({ QRectF(left, y0 - 2, x(end * 1000) - left, 6), 2,
            position >= end * 1000 ? colours.played : colours.buffered });
    }
    const qreal playedX = x(position);
    shapes.append({ QRectF(0, y0, playedX, 2), 4, colours.played });
    // The track is 2 high from y0, so its middle is y0 + 1, and the 12 wide box is centred there.
    // At position 0 the handle reaches 6 pixels left of the bar.
    shapes.append({ QRectF(playedX - 6, y0 + 1 - 6, 12, 12), 6, colours.handle, true });
    return shapes;
}

KestraneVideoProgressBar::KestraneVideoProgressBar(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setCursor(QCursor(Qt::PointingHandCursor));
}

void KestraneVideoProgressBar::setController(VideoController *controller)
{
    if (controller == m_controller)
        return;
    // Without this the previous controller would go on triggering repaints here.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        connect(m_controller, &VideoController::changed, this, [this] {
            update();
            Q_EMIT valueChanged();
        });
    }
    update();
    Q_EMIT controllerChanged();
    // The error text is read from the controller, so replacing the controller may change it too.
    Q_EMIT valueChanged();
}

void KestraneVideoProgressBar::setControllerObject(QObject *controller)
{
    // An object of another type casts to null, which clears the controller.
    setController(qobject_cast<VideoController *>(controller));
}

void KestraneVideoProgressBar::setSpeechSegments(QList<std::pair<double, double>> segments)
{
    if (!state::setIfChanged(m_segments, std::move(segments)))
        return;
    update();
    Q_EMIT speechSegmentsChanged();
}

QVariantList KestraneVideoProgressBar::speechSegmentsVariant() const
{
    return speechSegmentsToVariant(m_segments);
}

void KestraneVideoProgressBar::setSpeechSegmentsVariant(const QVariantList &segments)
{
    setSpeechSegments(speechSegmentsFromVariant(segments));
}

void KestraneVideoProgressBar::setColours(const ProgressBarColours &colours)
{
    m_colours = colours;
    update();
}

QString KestraneVideoProgressBar::errorText() const
{
    return m_controller ? m_controller->value().errorDescription : QString();
}

void KestraneVideoProgressBar::paint(QPainter *painter)
{
    // Without a controller the default value is not initialised, so the bare background track is
    // drawn.
    const VideoValue value = m_controller ? m_controller->value() : VideoValue {};
    if (value.hasError()) {
        painter->setPen(QColor(Qt::white));
        painter->drawText(boundingRect(), Qt::AlignCenter | Qt::TextWordWrap,
            value.errorDescription);
        return;
    }
    painter->setPen(Qt::NoPen);
    for (const ProgressBarShape &shape : progressBarShapes(value, m_segments, size(), m_colours)) {
        painter->setBrush(shape.colour);
        if (shape.circle)
            painter->drawEllipse(shape.rect);
        else
            painter->drawRoundedRect(shape.rect, shape.radius, shape.radius);
    }
}

bool KestraneVideoProgressBar::initialised() const
{
    return m_controller && m_controller->value().initialised;
}

void KestraneVideoProgressBar::seekToPointer(qreal x)
{
    const qreal w = width();
    if (!(w > 0))
        return;
    // A drag may leave the bar: x = 250 on a width of 200 gives 1.0, the clip's end. Callers check
    // initialised() first, which also guarantees the controller used below.
    const double fraction = std::clamp(x / w, 0.0, 1.0);
    const double duration = static_cast<double>(m_controller->value().duration.count());
    m_controller->seekTo(Milliseconds(std::llround(duration * fraction)));
}

void KestraneVideoProgressBar::tapDown(qreal x)
{
    if (initialised())
        seekToPointer(x);
}

void KestraneVideoProgressBar::dragStart()
{
    // Set at every start, so that a drag on a player that is not ready never resumes one.
    m_wasPlaying = false;
    if (!initialised())
        return;
    m_wasPlaying = m_controller->value().playing;
    if (m_wasPlaying)
        m_controller->pause();
    m_dragging = true;
    Q_EMIT draggingChanged();
    Q_EMIT dragStarted();
}

void KestraneVideoProgressBar::dragUpdate(qreal x)
{
    if (initialised())
        seekToPointer(x);
}

void KestraneVideoProgressBar::dragEnd()
{
    // The controller may have been destroyed during the drag, which leaves the pointer null.
    if (m_wasPlaying && m_controller)
        m_controller->play();
    m_wasPlaying = false;
    if (state::setIfChanged(m_dragging, false))
        Q_EMIT draggingChanged();
    Q_EMIT dragEnded();
}

void KestraneVideoProgressBar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressX = event->position().x();
    tapDown(m_pressX);
    event->accept();
}

void KestraneVideoProgressBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const qreal x = event->position().x();
    if (!m_dragging && !m_dragActive
        && std::abs(x - m_pressX) >= QGuiApplication::styleHints()->startDragDistance()) {
        // Set apart from m_dragging, which stays false when the player is not ready; this flag
        // then keeps later moves from starting the drag again.
        m_dragActive = true;
        setKeepMouseGrab(true);
        dragStart();
    }
    if (m_dragActive)
        dragUpdate(x);
    event->accept();
}

void KestraneVideoProgressBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    if (m_dragActive) {
        // Cleared before the grab is given up, so that the ungrab event finds no drag to end a
        // second time.
        m_dragActive = false;
        setKeepMouseGrab(false);
        dragEnd();
    }
    event->accept();
}

// Losing the grab ends the drag as a release does; otherwise a clip paused for it would stay
// paused.
void KestraneVideoProgressBar::mouseUngrabEvent()
{
    m_pressed = false;
    if (m_dragActive) {
        m_dragActive = false;
        dragEnd();
    }
}

} // namespace kestrane::player
