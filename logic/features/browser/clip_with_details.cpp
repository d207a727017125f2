/*
 * Converts a clip's full record from and to a field map and compares two such records. One table
 * of keys and members drives reading, writing and comparing, so a detail added there joins all
 * three. The list-item fields are handled apart, by the helpers of the base class.
 */
#include "features/browser/clip_with_details.h"

#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/record_fields.h"

namespace kestrane::browser
{

namespace
{

using utils::field;
using C = ClipWithDetails;

// The detail keys, each absent as its default; some keys are spelt in lower case.
constexpr auto kDetailFields = std::make_tuple(field("h264", &C::h264), field("log", &C::log),
    field("waveform", &C::waveform), field("rating", &C::rating),
    field("ratingImported", &C::ratingImported), field("description", &C::description),
    field("note", &C::note), field("folder", &C::folder), field("updated", &C::updated),
    field("inPoint", &C::inPoint), field("speechSegments", &C::speechSegments),
    field("mp4Size", &C::mp4Size), field("whitepointkelvin", &C::whitePointKelvin),
    field("whitepointccshift", &C::whitePointCCShift), field("fstop", &C::fstop),
    field("tstop", &C::tstop), field("shutter", &C::shutter), field("filter", &C::filter),
    field("ndfilter", &C::ndFilter), field("lens", &C::lens), field("focallength", &C::focalLength),
    field("focusdistance", &C::focusDistance), field("asa", &C::iso),
    field("sensorFps", &C::sensorFps), field("fps", &C::fps), field("duration", &C::duration),
    field("filesize", &C::fileSize),
    field("lastUpdatedColorCorrection", &C::lastUpdatedColorCorrection));

} // namespace

ClipWithDetails ClipWithDetails::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("ClipWithDetails"), map);
    ClipWithDetails c;
    // Failures are collected instead of thrown: a text under "fps" leaves 25.0 in the clip and
    // adds one entry here.
    const QList<utils::RecordReadError> unread
        = utils::readFieldsKeepingDefaults(r, c, kDetailFields);
    // Must come before the warning, which needs the name read here. An unreadable list-item key
    // throws at this point, so such a clip logs no warning about its details.
    c.readBasic(map, "ClipWithDetails");
    if (!unread.isEmpty()) {
        QStringList reasons;
        for (const utils::RecordReadError &failure : unread)
            reasons.append(failure.message());
        utils::logger(utils::kClipWithDetailsLogger)
            .warning(QStringLiteral("Clip ") + c.name
                + QStringLiteral(" read with defaults for the fields that cannot be read: ")
                + reasons.join(QStringLiteral("; ")));
    }
    return c;
}

QVariantMap ClipWithDetails::toJson() const
{
    // The details are written into the map of list-item keys, under the spelling that fromJson
    // reads: iso goes out as "asa".
    return utils::writeFields(*this, kDetailFields, basicJson());
}

QString ClipWithDetails::toString() const
{
    return QStringLiteral("ClipAll {name: ") + name + QStringLiteral(", libraryPath: ")
        + libraryPath + u'}';
}

bool ClipWithDetails::equals(const ClipBasic &other) const
{
    // The cast is unchecked, so callers must pass a ClipWithDetails; a plain ClipBasic would be
    // read past its end.
    const auto &o = static_cast<const ClipWithDetails &>(other);
    return sameBasic(o) && utils::sameFields(*this, o, kDetailFields);
}

} // namespace kestrane::browser
