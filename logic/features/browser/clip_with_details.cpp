#include "features/browser/clip_with_details.h"

#include "utils/record_reader.h"

namespace kestrane::browser
{

ClipWithDetails ClipWithDetails::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("ClipWithDetails"), map);
    ClipWithDetails c;
    c.h264 = r.text(QStringLiteral("h264"));
    c.log = r.text(QStringLiteral("log"));
    c.waveform = r.text(QStringLiteral("waveform"));
    c.rating = r.optionalInteger(QStringLiteral("rating"));
    c.ratingImported = r.integer(QStringLiteral("ratingImported"), 0);
    c.description = r.text(QStringLiteral("description"));
    c.note = r.text(QStringLiteral("note"));
    c.folder = r.text(QStringLiteral("folder"));
    c.updated = r.optionalDate(QStringLiteral("updated"));
    c.inPoint = r.real(QStringLiteral("inPoint"), 0.0);
    c.speechSegments = r.textList(QStringLiteral("speechSegments"));
    c.mp4Size = r.integer(QStringLiteral("mp4Size"), 0);
    c.whitePointKelvin = r.optionalReal(QStringLiteral("whitepointkelvin"));
    c.whitePointCCShift = r.optionalReal(QStringLiteral("whitepointccshift"));
    c.fstop = r.text(QStringLiteral("fstop"));
    c.tstop = r.text(QStringLiteral("tstop"));
    c.shutter = r.real(QStringLiteral("shutter"), 0.0);
    c.filter = r.text(QStringLiteral("filter"));
    c.ndFilter = r.optionalReal(QStringLiteral("ndfilter"));
    c.lens = r.text(QStringLiteral("lens"));
    c.focalLength = r.real(QStringLiteral("focallength"), 0.0);
    c.focusDistance = r.real(QStringLiteral("focusdistance"), 0.0);
    c.iso = r.real(QStringLiteral("asa"), 0.0);
    c.sensorFps = r.real(QStringLiteral("sensorFps"), 0.0);
    c.fps = r.real(QStringLiteral("fps"), 25.0);
    c.duration = r.real(QStringLiteral("duration"), 0.0);
    c.fileSize = r.integer(QStringLiteral("filesize"), 0);
    c.lastUpdatedColorCorrection = r.optionalRecord(
        QStringLiteral("lastUpdatedColorCorrection"), colourlab::ColorCorrection::fromJson);
    c.readBasic(map, "ClipWithDetails");
    return c;
}

QVariantMap ClipWithDetails::toJson() const
{
    QVariantMap map = basicJson();
    map.insert({
        { QStringLiteral("h264"), h264 },
        { QStringLiteral("log"), log },
        { QStringLiteral("waveform"), waveform },
        { QStringLiteral("rating"), utils::orNull(rating) },
        { QStringLiteral("ratingImported"), ratingImported },
        { QStringLiteral("description"), description },
        { QStringLiteral("note"), note },
        { QStringLiteral("folder"), folder },
        { QStringLiteral("updated"), utils::dateText(updated) },
        { QStringLiteral("inPoint"), inPoint },
        { QStringLiteral("mp4Size"), mp4Size },
        { QStringLiteral("speechSegments"), utils::listOfTexts(speechSegments) },
        { QStringLiteral("whitepointkelvin"), utils::orNull(whitePointKelvin) },
        { QStringLiteral("whitepointccshift"), utils::orNull(whitePointCCShift) },
        { QStringLiteral("fstop"), fstop },
        { QStringLiteral("tstop"), tstop },
        { QStringLiteral("shutter"), shutter },
        { QStringLiteral("filter"), filter },
        { QStringLiteral("ndfilter"), utils::orNull(ndFilter) },
        { QStringLiteral("lens"), lens },
        { QStringLiteral("focallength"), focalLength },
        { QStringLiteral("focusdistance"), focusDistance },
        { QStringLiteral("asa"), iso },
        { QStringLiteral("sensorFps"), sensorFps },
        { QStringLiteral("fps"), fps },
        { QStringLiteral("duration"), duration },
        { QStringLiteral("filesize"), fileSize },
        { QStringLiteral("lastUpdatedColorCorrection"),
            lastUpdatedColorCorrection ? QVariant(lastUpdatedColorCorrection->toJson())
                                       : QVariant() },
    });
    return map;
}

QString ClipWithDetails::toString() const
{
    return QStringLiteral("ClipAll {name: ") + name + QStringLiteral(", libraryPath: ")
        + libraryPath + u'}';
}

bool ClipWithDetails::equals(const ClipBasic &other) const
{
    const auto &o = static_cast<const ClipWithDetails &>(other);
    return sameBasic(o) && h264 == o.h264 && log == o.log && waveform == o.waveform
        && rating == o.rating && ratingImported == o.ratingImported && description == o.description
        && note == o.note && folder == o.folder && updated == o.updated && inPoint == o.inPoint
        && mp4Size == o.mp4Size && speechSegments == o.speechSegments
        && whitePointKelvin == o.whitePointKelvin && whitePointCCShift == o.whitePointCCShift
        && fstop == o.fstop && tstop == o.tstop && shutter == o.shutter && filter == o.filter
        && ndFilter == o.ndFilter && lens == o.lens && focalLength == o.focalLength
        && focusDistance == o.focusDistance && iso == o.iso && sensorFps == o.sensorFps
        && fps == o.fps && duration == o.duration && fileSize == o.fileSize
        && lastUpdatedColorCorrection == o.lastUpdatedColorCorrection;
}

} // namespace kestrane::browser
