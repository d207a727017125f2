/*
 * Reads colour grades from two forms: the exporting application's texts, parsed by the
 * fromColourlab functions, and the clip document's maps, handled by the record functions that the
 * macros at the end build from the field tables. CDL's parser hands three of its texts to RGB's,
 * and both read their numbers through decimal(). One bad part throws, so a half-filled grade is
 * never returned.
 */
#include "features/colourlab/color_correction.h"

#include "utils/record_fields.h"

namespace kestrane::colourlab
{

namespace
{

using utils::field;
using utils::Required;

constexpr auto kRgbFields = std::make_tuple(
    field("r", &RGB::r, Required), field("g", &RGB::g, Required), field("b", &RGB::b, Required));
// Each key may be absent: the identity grade's value.
constexpr auto kCdlFields
    = std::make_tuple(field("offset", &CDL::offset), field("power", &CDL::power),
        field("slope", &CDL::slope), field("saturation", &CDL::saturation));
constexpr auto kColorCorrectionFields
    = std::make_tuple(field("sourceName", &ColorCorrection::sourceName, Required),
        field("lastChangedOn", &ColorCorrection::lastChangedOn, Required),
        field("lutURL", &ColorCorrection::lutURL, Required),
        field("lutName", &ColorCorrection::lutName, Required),
        field("cdl", &ColorCorrection::cdl, Required));

// Reads in the C locale, so the decimal sign is a point whatever the user's language; `what` only
// labels the error.
double decimal(const QString &text, const char *what)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || text.isEmpty())
        throw ColourlabFormatError(
            QStringLiteral("%1: \"%2\" is not a number").arg(QLatin1String(what), text));
    return value;
}

QString textUnder(const QVariantMap &map, const char *key)
{
    // An absent key gives an invalid variant, which fails the same check as a number does.
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!utils::isText(value))
        throw ColourlabFormatError(QStringLiteral("CDL: \"%1\" is %2, not a text")
                                       .arg(QLatin1String(key), utils::kindOf(value)));
    return value.toString();
}

} // namespace

ColourlabFormatError::ColourlabFormatError(const QString &message)
    : std::invalid_argument(message.toUtf8().toStdString())
{
}

RGB RGB::fromColourlab(const QString &text)
{
    // Empty parts are kept, so a doubled blank is an error: "0.1  0.2 0.3" gives "0.1", "", "0.2",
    // "0.3" and fails at the second part.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 3)
        throw ColourlabFormatError(
            QStringLiteral("RGB: \"%1\" does not hold three numbers").arg(text));
    return RGB { decimal(parts.at(0), "RGB"), decimal(parts.at(1), "RGB"),
        decimal(parts.at(2), "RGB") };
}

CDL CDL::fromColourlab(const QVariantMap &map)
{
    CDL c;
    c.offset = RGB::fromColourlab(textUnder(map, "Offset"));
    c.power = RGB::fromColourlab(textUnder(map, "Power"));
    c.slope = RGB::fromColourlab(textUnder(map, "Slope"));
    c.saturation = decimal(textUnder(map, "Saturation"), "Saturation");
    return c;
}

KESTRANE_RECORD_FUNCTIONS(RGB, kRgbFields, "RGB{", "}")

KESTRANE_RECORD_FUNCTIONS(CDL, kCdlFields, "CDL{", "}")

KESTRANE_RECORD_FUNCTIONS(ColorCorrection, kColorCorrectionFields, "ColorCorrection{", "}")

} // namespace kestrane::colourlab
