#pragma once
// The full record of a clip, read from its one document in "projects/<id>/clips", which carries
// the list-item keys as well as the details.

#include "features/browser/clip.h"
#include "features/colourlab/color_correction.h"
#include "utils/date_time.h"

#include <QStringList>

#include <optional>

namespace kestrane::browser
{

class ClipWithDetails : public ClipBasic
{
public:
    QString h264; // the proxy video; empty while none is online
    QString log; // the second proxy video, played instead of h264 for a graded clip
    QString waveform;
    std::optional<qint64> rating;
    qint64 ratingImported = 0;
    QString description; // the script supervisor's remark
    QString note; // the video assistant's remark
    QString folder;
    std::optional<utils::DateTime> updated;
    double inPoint = 0.0;
    qint64 mp4Size = 0;
    QStringList speechSegments;
    std::optional<double> whitePointKelvin; // "whitepointkelvin"
    std::optional<double> whitePointCCShift; // "whitepointccshift"
    QString fstop;
    QString tstop;
    double shutter = 0.0;
    QString filter;
    std::optional<double> ndFilter; // "ndfilter"
    QString lens;
    double focalLength = 0.0; // "focallength"
    double focusDistance = 0.0; // "focusdistance"
    double iso = 0.0; // "asa"
    double sensorFps = 0.0;
    double fps = 25.0;
    double duration = 0.0; // seconds
    qint64 fileSize = 0; // "filesize", bytes
    std::optional<colourlab::ColorCorrection> lastUpdatedColorCorrection;

    // A detail whose value cannot be read (a text where a number belongs, a grade without "cdl")
    // keeps its default, and the clip is logged once on "ClipWithDetails" with every such key.
    // Throws utils::RecordReadError naming "ClipWithDetails" and the key for a list-item key.
    static ClipWithDetails fromJson(const QVariantMap &map);
    // The thirteen list-item keys followed by the detail keys; the grade as its field map.
    QVariantMap toJson() const;
    // "ClipAll {name: A001C003, libraryPath: /Volumes/…}"
    QString toString() const override;

protected:
    bool equals(const ClipBasic &other) const override;
};

} // namespace kestrane::browser
