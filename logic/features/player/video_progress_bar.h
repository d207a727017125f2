#pragma once
// The scrubber of the player's controls: a thin track with the buffered ranges, the speech blocks
// and the played part, a handle at the position, and seeking by tap and by horizontal drag (a
// playing clip pauses for the drag). Shows the player's error text instead of the track.

#include "features/player/video_controller.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace kestrane::player
{

struct ProgressBarColours {
    QColor background { 0xFF3C3C3C };
    QColor buffered { 0xFF646464 };
    QColor handle { Qt::white };
    QColor played { Qt::white };
};

// One shape of the drawing: a rounded rectangle, or a circle when `circle` is set (rect is its
// bounding box).
struct ProgressBarShape {
    QRectF rect;
    qreal radius = 0;
    QColor colour;
    bool circle = false;
    bool operator==(const ProgressBarShape &) const = default;
};

// The shapes in drawing order for a canvas of `size`.
QList<ProgressBarShape> progressBarShapes(const VideoValue &value,
    const QList<std::pair<double, double>> &speechSegments, const QSizeF &size,
    const ProgressBarColours &colours = {});

class KestraneVideoProgressBar : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY
            controllerChanged)
    Q_PROPERTY(QVariantList speechSegments READ speechSegmentsVariant WRITE
            setSpeechSegmentsVariant NOTIFY speechSegmentsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY valueChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    explicit KestraneVideoProgressBar(QQuickItem *parent = nullptr);

    VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);
    void setSpeechSegments(QList<std::pair<double, double>> segments);
    void setColours(const ProgressBarColours &colours);
    QString errorText() const;
    bool dragging() const { return m_dragging; }

    void paint(QPainter *painter) override;

    // The pointer gestures, at a horizontal offset inside the bar.
    Q_INVOKABLE void tapDown(qreal x);
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate(qreal x);
    Q_INVOKABLE void dragEnd();

Q_SIGNALS:
    void controllerChanged();
    void speechSegmentsChanged();
    void valueChanged();
    void draggingChanged();
    // The drag callbacks of the controls.
    void dragStarted();
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    QObject *controllerObject() const { return m_controller; }
    void setControllerObject(QObject *controller);
    QVariantList speechSegmentsVariant() const;
    void setSpeechSegmentsVariant(const QVariantList &segments);
    bool initialised() const;
    void seekToPointer(qreal x);

    QPointer<VideoController> m_controller;
    QList<std::pair<double, double>> m_segments;
    ProgressBarColours m_colours;
    bool m_wasPlaying = false;
    bool m_dragging = false;
    bool m_pressed = false;
    bool m_dragActive = false;
    qreal m_pressX = 0;
};

} // namespace kestrane::player
