#pragma once
// The web of lines behind the login page: particles that drift through the unit square and
// bounce off its edges, joined by lines when they come close.

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>

namespace kestrane::easter_eggs
{

// Uniform numbers from [0, 1).
using RandomSource = std::function<double()>;
// Makes one random source per particle.
using RandomSourceFactory = std::function<RandomSource()>;

// Sources seeded by the system, one for each particle.
RandomSourceFactory systemRandomSources();

struct Particle {
    QPointF offset; // in the unit square
    double stepSize = 0;
    double xDirection = 0; // the step per frame along each axis
    double yDirection = 0;
    RandomSource random;

    // At a random point of the unit square, each direction drawn from [-stepSize, stepSize).
    static Particle create(double stepSize, RandomSource random);

    // One frame: a step along both directions; off the square along an axis, that direction is
    // reversed and the particle steps again from where it is (x first, then y).
    void move();
};

// What the animation's two settings give: its one use (0.5, 50) gives 50 particles that move at
// most 0.0005 per frame.
struct LinesSettings {
    int particleCount = 50;
    double stepSize = 0.0005;
    static LinesSettings from(double speed, int count);
};

// Particles closer than this (in logical pixels) are joined.
inline constexpr double kJoinDistance = 200;

// (1 - distance / diagonal) ^ 15.
double lineWidth(double distance, double diagonal);

struct Line {
    QPointF from;
    QPointF to;
    double width = 0;
};

// The lines between every unordered pair of particles less than kJoinDistance apart, with the
// points scaled to the area.
QList<Line> linesBetween(const QList<Particle> &particles, const QSizeF &area);

class ParticleField
{
public:
    ParticleField(LinesSettings settings, const RandomSourceFactory &randomSources);
    // Every particle moves once.
    void step();
    const QList<Particle> &particles() const { return m_particles; }

private:
    QList<Particle> m_particles;
};

} // namespace kestrane::easter_eggs
