#pragma once
// A 3D LUT of the .cube format (the grading applications' common text form): the grid's size
// (LUT_3D_SIZE), the input range each axis covers (DOMAIN_MIN / DOMAIN_MAX, 0 to 1 when absent;
// LUT_3D_INPUT_RANGE sets one range for all three axes) and its rows of three output values, red
// changing fastest. A file that does not follow the form is refused with a CubeFormatError that
// names the line; nothing of it is used.

#include <QByteArray>
#include <QString>

#include <array>
#include <stdexcept>
#include <vector>

namespace kestrane::colourlab
{

class CubeFormatError : public std::runtime_error
{
public:
    explicit CubeFormatError(const QString &message);
};

struct CubeLut {
    // The grid sizes a file may name.
    static constexpr int kMinSize = 2;
    static constexpr int kMaxSize = 256;

    QString title;
    int size = 0;
    std::array<float, 3> domainMin { 0.0F, 0.0F, 0.0F };
    std::array<float, 3> domainMax { 1.0F, 1.0F, 1.0F };
    // size^3 entries of (r, g, b), the entry of (ri, gi, bi) at ri + size * (gi + size * bi).
    std::vector<std::array<float, 3>> table;

    // Throws CubeFormatError.
    static CubeLut parse(const QByteArray &text);

    const std::array<float, 3> &at(int r, int g, int b) const
    {
        return table[size_t(r + size * (g + size * b))];
    }
    // The LUT's value at an input colour, interpolated trilinearly between the eight grid points
    // around it; inputs outside the domain are taken at its edge.
    std::array<float, 3> sample(const std::array<float, 3> &rgb) const;
};

} // namespace kestrane::colourlab
