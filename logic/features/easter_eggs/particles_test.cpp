/*
 * Checks the particle arithmetic with fixed numbers, then the painted item as a whole. Scripted
 * random sources replace the system's, so positions and directions are known in advance; at() goes
 * further and builds particles without any source. The last test drives LinePainterItem through
 * its settings, two frames and a painting into an image, with no window.
 */
#include "features/easter_eggs/line_painter.h"
#include "features/easter_eggs/particles.h"

#include "async/testing/case_name.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using namespace kestrane::easter_eggs;

namespace
{

RandomSource scripted(std::deque<double> values)
{
    // The queue is shared because std::function may be copied; each copy must take the next value,
    // not start over.
    auto queue = std::make_shared<std::deque<double>>(std::move(values));
    return [queue] {
        // Once the script runs out, 0.5 stands for the middle of the range, which as a direction
        // means no movement.
        const double v = queue->empty() ? 0.5 : queue->front();
        if (!queue->empty())
            queue->pop_front();
        return v;
    };
}

Particle at(double x, double y, double dx, double dy)
{
    // The random source stays empty, which is fine for move() and linesBetween(), as neither calls
    // it.
    Particle p;
    p.offset = QPointF(x, y);
    p.stepSize = 0.0005;
    p.xDirection = dx;
    p.yDirection = dy;
    return p;
}

TEST(LinesSettings, TheOneUseGivesFiftyParticlesAndASmallStep)
{
    const LinesSettings settings = LinesSettings::from(0.5, 50);
    EXPECT_EQ(settings.particleCount, 50);
    EXPECT_DOUBLE_EQ(settings.stepSize, 0.0005);
}

TEST(Particle, StartsAtARandomPointWithDirectionsWithinTheStep)
{
    // The draws are x, y, x direction, y direction. The 1.0 lies just outside a real source's
    // range, so that the upper limit is hit exactly: (1.0 - 0.5) * 2 * 0.0005 = 0.0005.
    const Particle p = Particle::create(0.0005, scripted({ 0.25, 0.75, 0.0, 1.0 }));
    EXPECT_EQ(p.offset, QPointF(0.25, 0.75));
    EXPECT_DOUBLE_EQ(p.xDirection, -0.0005);
    EXPECT_DOUBLE_EQ(p.yDirection, 0.0005);
}

struct MoveCase {
    const char *name;
    Particle start;
    QPointF end;
    double xDirection;
    double yDirection;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParticleMoveTest : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(ParticleMoveTest, BouncesBackIntoTheSquare)
{
    const MoveCase &c = GetParam();
    Particle p = c.start;
    p.move();
    // Positions are sums and carry rounding errors, hence the tolerance; directions are only
    // negated.
    EXPECT_NEAR(p.offset.x(), c.end.x(), 1e-12) << c.name;
    EXPECT_NEAR(p.offset.y(), c.end.y(), 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(p.xDirection, c.xDirection) << c.name;
    EXPECT_DOUBLE_EQ(p.yDirection, c.yDirection) << c.name;
    // Only x is held to the square, since the corner case ends with y at 1.0003.
    EXPECT_GE(p.offset.x(), 0);
    EXPECT_LE(p.offset.x(), 1);
}

// The corner case in steps: (1.0003, 1.0003) turns x, (0.9999, 1.0007) turns y, and the last step
// ends at (0.9995, 1.0003).
INSTANTIATE_TEST_SUITE_P(Moves, ParticleMoveTest,
    ::testing::Values(
        MoveCase { "inside", at(0.5, 0.5, 0.0005, -0.0003), { 0.5005, 0.4997 }, 0.0005, -0.0003 },
        // Off the right edge: the direction turns and the particle steps again, y twice.
        MoveCase {
            "right edge", at(0.9998, 0.5, 0.0005, 0.0001), { 0.9998, 0.5002 }, -0.0005, 0.0001 },
        MoveCase { "left edge", at(0.0002, 0.5, -0.0005, 0), { 0.0002, 0.5 }, 0.0005, 0 },
        MoveCase {
            "bottom edge", at(0.5, 0.9999, 0.0002, 0.0004), { 0.5004, 0.9999 }, 0.0002, -0.0004 },
        // A corner turns both directions: three steps in one frame, the last of which leaves y
        // just outside until the next frame.
        MoveCase {
            "corner", at(0.9999, 0.9999, 0.0004, 0.0004), { 0.9995, 1.0003 }, -0.0004, -0.0004 }),
    kestrane::test_support::CaseName());

TEST(Lines, WidthFallsWithDistanceAndOnlyCloseParticlesAreJoined)
{
    const QSizeF area(1000, 700);
    const double diagonal = std::hypot(1000.0, 700.0);
    EXPECT_NEAR(diagonal, 1220.66, 0.01);
    EXPECT_NEAR(lineWidth(100, diagonal), std::pow(1 - 100 / 1220.66, 15), 1e-4);
    EXPECT_NEAR(lineWidth(100, diagonal), 0.28, 0.005);

    // 100 pixels apart: joined.
    QList<Particle> pair { at(0.1, 0.5, 0, 0), at(0.2, 0.5, 0, 0) };
    // On this area x 0.1 and 0.2 become 100 and 200 pixels, and y 0.5 becomes 350.
    QList<Line> lines = linesBetween(pair, area);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].from, QPointF(100, 350));
    EXPECT_EQ(lines[0].to, QPointF(200, 350));
    EXPECT_NEAR(lines[0].width, 0.2776, 0.001);
    // 200 pixels apart (and more): not joined; just under 200: joined.
    EXPECT_TRUE(linesBetween({ at(0.1, 0.5, 0, 0), at(0.3, 0.5, 0, 0) }, area).isEmpty());
    // Here the points are 200 pixels apart across and 140 down, about 244 in all.
    EXPECT_TRUE(linesBetween({ at(0.0, 0.0, 0, 0), at(0.2, 0.2, 0, 0) }, area).isEmpty());
    EXPECT_EQ(linesBetween({ at(0.1, 0.5, 0, 0), at(0.2999, 0.5, 0, 0) }, area).size(), 1);
    // Every unordered pair once.
    EXPECT_EQ(
        linesBetween({ at(0.1, 0.1, 0, 0), at(0.11, 0.1, 0, 0), at(0.12, 0.1, 0, 0) }, area).size(),
        3);
}

TEST(LinePainter, EachFrameMovesEveryParticleOnceAndDrawsTheWeb)
{
    LinePainterItem painter;
    painter.setCount(3);
    painter.setSpeed(0.5);
    // Particles at x 0.1, 0.15, 0.9 on one line, all moving right by the full step.
    std::deque<double> values { 0.1, 0.5, 1.0, 0.5, 0.15, 0.5, 1.0, 0.5, 0.9, 0.5, 1.0, 0.5 };
    // All three particles draw from this one queue, four values each, so it is used up by a single
    // build of the field. A setting changed after the first advance() would build again from an
    // empty queue.
    auto shared = std::make_shared<std::deque<double>>(values);
    painter.setRandomSources([shared] {
        return RandomSource([shared] {
            const double v = shared->front();
            shared->pop_front();
            return v;
        });
    });
    painter.setSize(QSizeF(1000, 700));
    painter.advance();
    painter.advance();
    const QList<Particle> &particles = painter.field().particles();
    ASSERT_EQ(particles.size(), 3);
    // Two frames of 0.0005 each: 0.1 becomes 0.101.
    EXPECT_NEAR(particles[0].offset.x(), 0.101, 1e-12);
    EXPECT_NEAR(particles[2].offset.x(), 0.901, 1e-12);

    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(&p);
    p.end();
    // The particles are now at 101, 151 and 901 pixels: the first two are 50 apart, the third is
    // 750 from its neighbour.
    EXPECT_EQ(painter.lineCount(), 1); // only the two close particles
    // The line is only about half a pixel wide and antialiased, so the test asks for "not black"
    // and not for white.
    EXPECT_NE(image.pixelColor(125, 350), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(600, 350), QColor(Qt::black));
}

} // namespace
