#pragma once
// A video time code: hours, minutes, seconds and frames, held as a frame count at a frame rate
// with a drop-frame flag.
//
// The time base T is the frame rate rounded (29.97 gives 30) and the count D of numbers dropped
// per minute is the frame rate × 0.066666 rounded (29.97 gives 2, 59.94 gives 4). Drop-frame
// numbering leaves out the frame numbers 0 … D − 1 at the start of every minute except every
// tenth; the text separates the frames with ";" then, and with ":" otherwise.

#include <QString>
#include <QStringView>

#include <chrono>
#include <stdexcept>

namespace kestrane::silverstack
{

// A time-code text with a field that is not a decimal number.
class TimeCodeFormatError : public std::invalid_argument
{
public:
    explicit TimeCodeFormatError(const QString &message);
};

// A time-code text shorter than "HH:MM:SS:FF".
class TimeCodeRangeError : public std::out_of_range
{
public:
    explicit TimeCodeRangeError(const QString &message);
};

class TimeCode
{
public:
    TimeCode(qint64 frameCount, double frameRate, bool dropFrame)
        : frameRate_(frameRate)
        , frameCount_(frameCount)
        , dropFrame_(dropFrame)
    {
    }

    // "HH:MM:SS:FF" or "HH:MM:SS;FF" (drop frame, decided by the character before the frames);
    // the separators at positions 2 and 5 are not looked at and nothing after position 10 is
    // read. Fields are taken as they come (minutes above 59 included). Throws TimeCodeRangeError
    // for a text shorter than 11 characters and TimeCodeFormatError for a field that is not two
    // decimal digits.
    static TimeCode fromString(double frameRate, QStringView text);

    double frameRate() const { return frameRate_; }
    qint64 frameCount() const { return frameCount_; }
    bool dropFrame() const { return dropFrame_; }

    // The time base T, at least 1 (a rate below 0.5 would give none).
    qint64 timeBase() const;
    // The numbers D dropped per minute in drop-frame numbering, at least 0.
    qint64 droppedPerMinute() const;

    // Moves the frame count forward by the duration's whole milliseconds at the frame rate,
    // rounded down.
    void addDuration(std::chrono::microseconds duration);

    // "HH:MM:SS:FF" / "HH:MM:SS;FF"; hours run modulo 24.
    QString toString() const;

    bool operator==(const TimeCode &) const = default;

private:
    double frameRate_;
    qint64 frameCount_;
    bool dropFrame_;
};

} // namespace kestrane::silverstack
