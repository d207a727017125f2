/*
 * Simulates the particles and turns their positions into lines. ParticleField creates the
 * particles from the settings and steps them; linesBetween() reads them without changing them and
 * scales the unit square to the area, so a resize needs no new field.
 */
#include "features/easter_eggs/particles.h"

#include <QRandomGenerator>

#include <cmath>
#include <memory>

namespace kestrane::easter_eggs
{

RandomSourceFactory systemRandomSources()
{
    return [] {
        // Copies of a std::function copy what it captured; through the shared pointer they
        // continue one sequence and do not repeat it.
        auto generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
        return RandomSource([generator] { return generator->generateDouble(); });
    };
}

Particle Particle::create(double stepSize, RandomSource random)
{
    Particle p;
    p.stepSize = stepSize;
    // Named variables fix the draw order as x, then y; the evaluation order of constructor
    // arguments is unspecified.
    const double x = random();
    const double y = random();
    p.offset = QPointF(x, y);
    // A draw of 0.25 with step size 0.0005 gives -0.00025.
    p.xDirection = (random() - 0.5) * 2 * stepSize;
    p.yDirection = (random() - 0.5) * 2 * stepSize;
    p.random = std::move(random);
    return p;
}

void Particle::move()
{
    auto step = [this] { offset += QPointF(xDirection, yDirection); };
    step();
    if (offset.x() > 1 || offset.x() < 0) {
        xDirection = -xDirection;
        // This moves y as well, so the check below sees a y that has already stepped twice.
        step();
    }
    if (offset.y() > 1 || offset.y() < 0) {
        yDirection = -yDirection;
        step();
    }
}

LinesSettings LinesSettings::from(double speed, int count)
{
    // A negative count becomes 0, which gives an empty field.
    return { count > 0 ? count : 0, speed / 1000.0 };
}

double lineWidth(double distance, double diagonal)
{
    // An empty area puts all points on one spot, where pairs still count as close; width 0 avoids
    // dividing by zero and makes the painter skip them.
    if (diagonal <= 0)
        return 0;
    return std::pow(1.0 - distance / diagonal, 15);
}

QList<Line> linesBetween(const QList<Particle> &particles, const QSizeF &area)
{
    QList<Line> lines;
    const double diagonal = std::hypot(area.width(), area.height());
    QList<QPointF> points;
    points.reserve(particles.size());
    for (const Particle &p : particles)
        points.append(QPointF(p.offset.x() * area.width(), p.offset.y() * area.height()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        for (qsizetype j = i + 1; j < points.size(); ++j) {
            const QPointF d = points[i] - points[j];
            const double squared = d.x() * d.x() + d.y() * d.y();
            // Comparing squares spares the root for distant pairs; exactly 200 pixels is not
            // joined.
            if (squared >= kJoinDistance * kJoinDistance)
                continue;
            lines.append({ points[i], points[j], lineWidth(std::sqrt(squared), diagonal) });
        }
    }
    return lines;
}

ParticleField::ParticleField(LinesSettings settings, const RandomSourceFactory &randomSources)
{
    m_particles.reserve(settings.particleCount);
    for (int i = 0; i < settings.particleCount; ++i)
        m_particles.append(Particle::create(settings.stepSize, randomSources()));
}

void ParticleField::step()
{
    for (Particle &p : m_particles)
        p.move();
}

} // namespace kestrane::easter_eggs
