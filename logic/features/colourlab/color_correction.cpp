#include "features/colourlab/color_correction.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::colourlab
{

using utils::RecordReader;
using utils::textOf;

namespace
{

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
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!utils::isText(value))
        throw ColourlabFormatError(QStringLiteral("CDL: \"%1\" is %2, not a text")
                                       .arg(QLatin1String(key), utils::kindOf(value)));
    return value.toString();
}

RGB rgbOrDefault(const RecordReader &r, const char *key, RGB fallback)
{
    return r.optionalRecord(QString::fromLatin1(key), RGB::fromJson).value_or(fallback);
}

} // namespace

ColourlabFormatError::ColourlabFormatError(const QString &message)
    : std::invalid_argument(message.toUtf8().toStdString())
{
}

RGB RGB::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("RGB"), map);
    RGB v;
    v.r = r.requiredReal(QStringLiteral("r"));
    v.g = r.requiredReal(QStringLiteral("g"));
    v.b = r.requiredReal(QStringLiteral("b"));
    return v;
}

RGB RGB::fromColourlab(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 3)
        throw ColourlabFormatError(
            QStringLiteral("RGB: \"%1\" does not hold three numbers").arg(text));
    return RGB { decimal(parts.at(0), "RGB"), decimal(parts.at(1), "RGB"),
        decimal(parts.at(2), "RGB") };
}

QVariantMap RGB::toJson() const
{
    return { { QStringLiteral("r"), r }, { QStringLiteral("g"), g }, { QStringLiteral("b"), b } };
}

QString RGB::toString() const
{
    return utils::recordText(
        "RGB{", { { "r", textOf(r) }, { "g", textOf(g) }, { "b", textOf(b) } }, "}");
}

CDL CDL::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("CDL"), map);
    CDL c;
    c.offset = rgbOrDefault(r, "offset", { 0.0, 0.0, 0.0 });
    c.power = rgbOrDefault(r, "power", { 1.0, 1.0, 1.0 });
    c.slope = rgbOrDefault(r, "slope", { 1.0, 1.0, 1.0 });
    c.saturation = r.real(QStringLiteral("saturation"), 1.0);
    return c;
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

QVariantMap CDL::toJson() const
{
    return { { QStringLiteral("offset"), offset.toJson() },
        { QStringLiteral("power"), power.toJson() }, { QStringLiteral("slope"), slope.toJson() },
        { QStringLiteral("saturation"), saturation } };
}

QString CDL::toString() const
{
    return utils::recordText("CDL{",
        { { "offset", offset.toString() }, { "power", power.toString() },
            { "slope", slope.toString() }, { "saturation", textOf(saturation) } },
        "}");
}

ColorCorrection ColorCorrection::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("ColorCorrection"), map);
    ColorCorrection c;
    c.sourceName = r.requiredText(QStringLiteral("sourceName"));
    c.lastChangedOn = r.requiredDate(QStringLiteral("lastChangedOn"));
    c.lutURL = r.requiredText(QStringLiteral("lutURL"));
    c.lutName = r.requiredText(QStringLiteral("lutName"));
    c.cdl = r.requiredRecord(QStringLiteral("cdl"), CDL::fromJson);
    return c;
}

QVariantMap ColorCorrection::toJson() const
{
    return { { QStringLiteral("sourceName"), sourceName },
        { QStringLiteral("lastChangedOn"), utils::dateText(lastChangedOn) },
        { QStringLiteral("lutURL"), lutURL }, { QStringLiteral("lutName"), lutName },
        { QStringLiteral("cdl"), cdl.toJson() } };
}

QString ColorCorrection::toString() const
{
    return utils::recordText("ColorCorrection{",
        { { "sourceName", sourceName }, { "lastChangedOn", textOf(lastChangedOn) },
            { "lutURL", lutURL }, { "lutName", lutName }, { "cdl", cdl.toString() } },
        "}");
}

size_t qHash(const RGB &v, size_t seed)
{
    return utils::hashFields(seed, v.r, v.g, v.b);
}

size_t qHash(const CDL &v, size_t seed)
{
    return utils::hashFields(seed, v.offset, v.power, v.slope, v.saturation);
}

size_t qHash(const ColorCorrection &v, size_t seed)
{
    return utils::hashFields(seed, v.sourceName, v.lastChangedOn, v.lutURL, v.lutName, v.cdl);
}

} // namespace kestrane::colourlab
