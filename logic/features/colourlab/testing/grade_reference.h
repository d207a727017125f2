#pragma once
// The grade of a picture worked out on the CPU, plainly, for the cases that check the grade
// stage's pixels: the ASC CDL (per channel clamp(in * slope + offset) ^ power, then saturation
// around the Rec. 709 luma, clamped) and then the LUT, interpolated trilinearly.

#include "features/colourlab/color_correction.h"
#include "features/colourlab/cube_lut.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrane::test_support
{

inline std::array<float, 3> applyCdl(const colourlab::CDL &cdl, std::array<double, 3> in)
{
    const double slope[3] = { cdl.slope.r, cdl.slope.g, cdl.slope.b };
    const double offset[3] = { cdl.offset.r, cdl.offset.g, cdl.offset.b };
    const double power[3] = { cdl.power.r, cdl.power.g, cdl.power.b };
    std::array<double, 3> c {};
    for (size_t i = 0; i < 3; ++i)
        c[i] = std::pow(std::clamp(in[i] * slope[i] + offset[i], 0.0, 1.0), power[i]);
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    std::array<float, 3> out {};
    for (size_t i = 0; i < 3; ++i)
        out[i] = float(std::clamp(luma + cdl.saturation * (c[i] - luma), 0.0, 1.0));
    return out;
}

// The picture graded by the CDL and then the LUT (none: the CDL alone), opaque.
inline QImage gradeImage(
    const QImage &picture, const colourlab::CDL &cdl, const colourlab::CubeLut *lut)
{
    QImage in = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = in.pixel(x, y);
            std::array<float, 3> c
                = applyCdl(cdl, { qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0 });
            if (lut)
                c = lut->sample(c);
            const auto byte
                = [](float v) { return int(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
            out.setPixel(x, y, qRgb(byte(c[0]), byte(c[1]), byte(c[2])));
        }
    }
    return out;
}

// The largest difference of two pictures of one size in any channel of any pixel.
inline int largestDifference(const QImage &a, const QImage &b)
{
    const QImage p = a.convertToFormat(QImage::Format_RGB32);
    const QImage q = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb u = p.pixel(x, y);
            const QRgb v = q.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(u) - qRed(v)),
                std::abs(qGreen(u) - qGreen(v)), std::abs(qBlue(u) - qBlue(v)) });
        }
    }
    return largest;
}

} // namespace kestrane::test_support
