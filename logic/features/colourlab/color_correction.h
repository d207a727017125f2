#pragma once
// A clip's colour grade as the grading application exports it: the ASC CDL values and a LUT
// file, stored in the clip's document under "lastUpdatedColorCorrection".

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <stdexcept>

namespace kestrane::colourlab
{

// A grade export that cannot be converted.
class ColourlabFormatError : public std::invalid_argument
{
public:
    explicit ColourlabFormatError(const QString &message);
};

struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    // Three decimal numbers separated by single blanks ("0.1 0.2 0.3"); parts after the third are
    // ignored. Throws ColourlabFormatError.
    static RGB fromColourlab(const QString &text);
    // "r", "g", "b", each a required number.
    KESTRANE_RECORD(RGB)

    // Numerically: a NaN equals nothing.
    bool operator==(const RGB &) const = default;
};

struct CDL {
    RGB offset { 0.0, 0.0, 0.0 };
    RGB power { 1.0, 1.0, 1.0 };
    RGB slope { 1.0, 1.0, 1.0 };
    double saturation = 1.0;

    // The "CDL" object of one grade of an export: texts under "Offset", "Power", "Slope" and
    // "Saturation". Throws ColourlabFormatError.
    static CDL fromColourlab(const QVariantMap &map);
    // Each key may be absent (the identity grade's value).
    KESTRANE_RECORD(CDL)

    bool operator==(const CDL &) const = default;
};

struct ColorCorrection {
    QString sourceName;
    utils::DateTime lastChangedOn;
    QString lutURL;
    QString lutName;
    CDL cdl;

    // Every key required.
    KESTRANE_RECORD(ColorCorrection)

    bool operator==(const ColorCorrection &) const = default;
};

size_t qHash(const RGB &value, size_t seed = 0);
size_t qHash(const CDL &value, size_t seed = 0);
size_t qHash(const ColorCorrection &value, size_t seed = 0);

} // namespace kestrane::colourlab
