#pragma once
// The camera and lens metadata of a clip as label and value rows, in a fixed order, rows without
// a value left out.

#include "features/browser/clip_with_details.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace kestrane::l10n
{
class S;
}

namespace kestrane::browser
{

struct MetadataRow {
    QString label;
    QString value;
    bool operator==(const MetadataRow &) const = default;
};

// The shortest decimal text that reads back to the number, ".0" after whole numbers (35 gives
// "35.0", 0.6 gives "0.6").
QString plainNumber(double value);
// Rounded to `decimals` places and written with exactly that many (2.5 gives "2.50" with 2).
QString fixedNumber(double value, int decimals);
// The exposure as shutter angle and fraction: 24 fps and 1/48 s give "180.0° | 1/48s"; empty
// when either is 0.
QString shutterText(double shutterSeconds, double sensorFps);

// The rows shown; numbers in the forms above, with the decimal separator of the texts' locale
// ("35,0 mm" in German).
QList<MetadataRow> clipMetadataRows(const ClipWithDetails &clip, const l10n::S &texts);
// The rows as a list of {label, value} maps.
QVariantList metadataRowsToVariant(const QList<MetadataRow> &rows);

} // namespace kestrane::browser
