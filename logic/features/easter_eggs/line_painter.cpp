/*
 * Paints a drifting web of lines from a particle field that is built on first use and kept between
 * frames. Changing the speed, count or random sources only drops the field; the next field() call,
 * from advance() or paint(), builds a new one from the current values, so several changes in a row
 * cost one build.
 */
#include "features/easter_eggs/line_painter.h"

#include "state/set_if_changed.h"

#include <QPainter>

namespace kestrane::easter_eggs
{

LinePainterItem::LinePainterItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LinePainterItem::setSpeed(double speed)
{
    if (!state::setIfChanged(m_speed, speed))
        return;
    // Each particle keeps the step size it was created with, so a new speed needs new particles,
    // which start at new positions.
    m_field.reset();
    Q_EMIT settingsChanged();
}

void LinePainterItem::setCount(int count)
{
    if (!state::setIfChanged(m_count, count))
        return;
    m_field.reset();
    Q_EMIT settingsChanged();
}

void LinePainterItem::setRandomSources(RandomSourceFactory sources)
{
    m_sources = std::move(sources);
    m_field.reset();
}

const ParticleField &LinePainterItem::field()
{
    if (!m_field)
        m_field.emplace(LinesSettings::from(m_speed, m_count), m_sources);
    return *m_field;
}

void LinePainterItem::advance()
{
    // Called for its effect: it fills m_field, which the next line dereferences.
    field();
    m_field->step();
    update();
}

void LinePainterItem::paint(QPainter *painter)
{
    const QList<Line> lines = linesBetween(field().particles(), size());
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white);
    pen.setStyle(Qt::SolidLine);
    for (const Line &line : lines) {
        if (line.width <= 0)
            continue; // a pen of width 0 would draw a one-pixel line
        pen.setWidthF(line.width);
        painter->setPen(pen);
        painter->drawLine(line.from, line.to);
    }
    m_lineCount = int(lines.size());
    Q_EMIT painted();
}

} // namespace kestrane::easter_eggs
