#pragma once
// The item that draws the web of lines (LinePainter in QML); LinesAnimation.qml advances it once
// per frame.

#include "features/easter_eggs/particles.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrane::easter_eggs
{

class LinePainterItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LinePainter)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY settingsChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY settingsChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY painted)

public:
    explicit LinePainterItem(QQuickItem *parent = nullptr);

    double speed() const { return m_speed; }
    void setSpeed(double speed);
    int count() const { return m_count; }
    void setCount(int count);
    // The lines of the last painting.
    int lineCount() const { return m_lineCount; }

    // Tests: the random sources of the particles made from now on.
    void setRandomSources(RandomSourceFactory sources);
    const ParticleField &field();

    // One frame: every particle moves, then the item repaints.
    Q_INVOKABLE void advance();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void settingsChanged();
    void painted();

private:
    double m_speed = 0.5;
    int m_count = 50;
    RandomSourceFactory m_sources = systemRandomSources();
    std::optional<ParticleField> m_field;
    int m_lineCount = 0;
};

} // namespace kestrane::easter_eggs
