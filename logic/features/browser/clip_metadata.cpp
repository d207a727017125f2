/*
 * Turns the metadata of a clip into label and value texts. The number functions write a decimal
 * point whatever the language, and the row builder then swaps in the separator of the current
 * locale. A detail without a value becomes an empty text, and a last pass drops those rows while
 * keeping the order. The labels come from the texts passed in but the separator from global state,
 * so both must belong to the same language.
 */
#include "features/browser/clip_metadata.h"

#include "generated/l10n/l10n.h"
#include "intl/message_lookup.h"
#include "utils/short_duration.h"
#include "utils/size.h"

#include <QLocale>

#include <cmath>

namespace kestrane::browser
{
namespace
{

// Infinity equals its own floor, so the finite test is what keeps it from counting as whole.
bool isWhole(double value)
{
    return std::isfinite(value) && std::floor(value) == value;
}

// A number that is not a number counts as set: it is not 0.
bool notZero(double value)
{
    return value != 0.0;
}

// For values that are not finite only; a finite one would come out as an infinity, so the callers
// test first.
QString specialNumber(double value)
{
    // NaN has to go first: it is not greater than 0 and would be written as "-Infinity".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

// A number text of the forms above with the decimal separator of the texts' locale.
QString localised(QString number)
{
    // Each point in the text is replaced, so only number texts may come here: a lens called "Prime
    // 1.4" would turn into "Prime 1,4".
    const QString point = QLocale(intl::currentLocale()).decimalPoint();
    if (point != QLatin1String("."))
        number.replace(QLatin1Char('.'), point);
    return number;
}

} // namespace

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return specialNumber(value);
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 35 arrives as "35" and gets the suffix; a text with an exponent, such as "1e+30", stays as
    // it is.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString fixedNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return specialNumber(value);
    // QString::number ignores the locale and writes a point, which localised() relies on.
    return QString::number(value, 'f', decimals);
}

QString shutterText(double shutterSeconds, double sensorFps)
{
    if (!notZero(shutterSeconds) || !notZero(sensorFps))
        return QString();
    // The share of a frame's time that the shutter is open, in degrees of a full turn: 25 fps at
    // 1/100 s gives 25 * 360 / 100 = 90.
    const double angle = sensorFps * 360.0 * shutterSeconds;
    return fixedNumber(angle, 1) + QStringLiteral("° | 1/") + fixedNumber(1.0 / shutterSeconds, 0)
        + QStringLiteral("s");
}

QList<MetadataRow> clipMetadataRows(const ClipWithDetails &clip, const l10n::S &s)
{
    const auto plain = [](double v) { return localised(plainNumber(v)); };
    const auto fixed = [](double v, int decimals) { return localised(fixedNumber(v, decimals)); };
    // An optional number is shown even at 0, since holding a value already marks it as set; the
    // plain numbers below count as unset at 0.
    const auto optionalPlain
        = [&plain](const std::optional<double> &v, const QString &suffix = {}) {
              return v ? plain(*v) + suffix : QString();
          };
    // Whole ISO values and frame rates get no decimals, others 2 and 3. The duration is in seconds
    // and is rounded to whole milliseconds first, 83.5 giving 83500. Lens, filter, stops and
    // timecode are texts of the record and skip localised(), which would change their points.
    const QList<MetadataRow> all {
        { s.metadata_lens(), clip.lens },
        { s.metadata_focal_length(),
            notZero(clip.focalLength) ? plain(clip.focalLength) + QStringLiteral(" mm")
                                      : QString() },
        { s.metadata_focus_distance(),
            notZero(clip.focusDistance) ? fixed(clip.focusDistance, 2) + QStringLiteral(" m")
                                        : QString() },
        { s.metadata_filter(), clip.filter },
        { s.metadata_nd_filter(), optionalPlain(clip.ndFilter) },
        { s.metadata_iso(),
            notZero(clip.iso) ? fixed(clip.iso, isWhole(clip.iso) ? 0 : 2) : QString() },
        { s.metadata_sensor_fps(),
            notZero(clip.sensorFps) ? fixed(clip.sensorFps, isWhole(clip.sensorFps) ? 0 : 3)
                                    : QString() },
        { s.metadata_white_point(), optionalPlain(clip.whitePointKelvin, QStringLiteral("K")) },
        { s.metadata_tint(), optionalPlain(clip.whitePointCCShift) },
        { s.metadata_fstop(), clip.fstop },
        { s.metadata_tstop(), clip.tstop },
        { s.metadata_shutter(), localised(shutterText(clip.shutter, clip.sensorFps)) },
        { s.metadata_tc_start(), clip.timecode },
        { s.metadata_duration(),
            notZero(clip.duration) ? utils::shortDuration(
                std::chrono::milliseconds(qint64(std::llround(clip.duration * 1000.0))))
                                   : QString() },
        { s.metadata_file_size(),
            clip.fileSize != 0 ? localised(utils::Size(clip.fileSize).toString()) : QString() },
    };
    QList<MetadataRow> shown;
    for (const MetadataRow &row : all)
        if (!row.value.isEmpty())
            shown.append(row);
    return shown;
}

QVariantList metadataRowsToVariant(const QList<MetadataRow> &rows)
{
    QVariantList list;
    for (const MetadataRow &row : rows)
        list.append(QVariantMap {
            { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value } });
    return list;
}

} // namespace kestrane::browser
