/*
 * Converts between time-code text and a running frame count. Reading counts the frames that the
 * text's numbers stand for and takes off the dropped ones; writing puts them back before splitting
 * the count into fields. Both directions use the same time base and drop count, so a change to
 * either must keep them inverse. Playback time advances by the real frame rate instead.
 */
#include "features/silverstack/time_code.h"

#include <cmath>

namespace kestrane::silverstack
{
namespace
{

// The remainder of a divided by b, never negative (b > 0).
double positiveMod(double a, double b)
{
    // fmod keeps the sign of a: -1 modulo 25 gives -1, lifted here to 24. Negative frame counts
    // thus wrap to the end of the day.
    const double m = std::fmod(a, b);
    return m < 0 ? m + b : m;
}

qint64 twoDigits(QStringView text, qsizetype at)
{
    const QChar high = text.at(at);
    const QChar low = text.at(at + 1);
    // isDigit() also accepts digits of other scripts; the upper bound leaves only 0 to 9, which
    // the subtraction below relies on.
    if (!high.isDigit() || !low.isDigit() || high.unicode() > u'9' || low.unicode() > u'9')
        throw TimeCodeFormatError(QStringLiteral("Invalid time code \"%1\": \"%2\" is not a number")
                                      .arg(text.toString(), text.mid(at, 2).toString()));
    return (high.unicode() - u'0') * 10 + (low.unicode() - u'0');
}

QString pad(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

TimeCodeFormatError::TimeCodeFormatError(const QString &message)
    : std::invalid_argument(message.toUtf8().toStdString())
{
}

TimeCodeRangeError::TimeCodeRangeError(const QString &message)
    : std::out_of_range(message.toUtf8().toStdString())
{
}

qint64 TimeCode::timeBase() const
{
    const double rounded = std::round(frameRate_);
    // Casting NaN or infinity to an integer is undefined, and toString() divides by this result,
    // so both fall back to 1.
    return std::isfinite(rounded) && rounded >= 1 ? static_cast<qint64>(rounded) : 1;
}

qint64 TimeCode::droppedPerMinute() const
{
    const double rounded = std::round(frameRate_ * 0.066666);
    return std::isfinite(rounded) && rounded >= 1 ? static_cast<qint64>(rounded) : 0;
}

TimeCode TimeCode::fromString(double frameRate, QStringView text)
{
    if (text.size() < 11)
        throw TimeCodeRangeError(
            QStringLiteral("Invalid time code \"%1\": shorter than HH:MM:SS:FF")
                .arg(text.toString()));
    const qint64 hh = twoDigits(text, 0);
    const qint64 mm = twoDigits(text, 3);
    const qint64 ss = twoDigits(text, 6);
    const qint64 ff = twoDigits(text, 9);
    TimeCode code(0, frameRate, text.at(8) == u';');
    qint64 count = (hh * 3600 + mm * 60 + ss) * code.timeBase() + ff;
    if (code.dropFrame_) {
        const qint64 minutes = 60 * hh + mm;
        // For 00:10:00;00 at 29.97, 18000 numbers less 2 × (10 − 1) give frame 17982.
        count -= code.droppedPerMinute() * (minutes - minutes / 10);
    }
    code.frameCount_ = count;
    return code;
}

void TimeCode::addDuration(std::chrono::microseconds duration)
{
    const qint64 milliseconds = duration.count() / 1000; // remainder dropped
    // Each call rounds down by itself, so many short steps can add fewer frames than their total
    // would.
    frameCount_ += static_cast<qint64>(std::floor(milliseconds / 1000.0 * frameRate_));
}

QString TimeCode::toString() const
{
    const qint64 t = timeBase();
    const qint64 d = droppedPerMinute();
    double n = static_cast<double>(frameCount_);
    if (dropFrame_ && d > 0) {
        const double p = d * 17982 / 2.0; // frames of ten minutes
        const double q = d * 1798 / 2.0; // frames of a minute that drops d numbers
        const double tens = std::floor(n / p);
        double m = positiveMod(n, p);
        // The first D frames of a ten-minute block would otherwise give a quotient of −1 and take
        // numbers away.
        if (m < d)
            m += d;
        // Frame 1800 at 29.97: (1800 − 2) / 1798 is 1, so n becomes 1802, written 00:01:00;02.
        n = n + 9 * d * tens + d * std::floor((m - d) / q);
    }
    const qint64 frames = static_cast<qint64>(positiveMod(n, static_cast<double>(t)));
    const qint64 seconds = static_cast<qint64>(std::floor(positiveMod(n / t, 60)));
    const qint64 minutes = static_cast<qint64>(std::floor(positiveMod(n / (t * 60.0), 60)));
    const qint64 hours = static_cast<qint64>(std::floor(positiveMod(n / (t * 3600.0), 24)));
    return pad(hours) + u':' + pad(minutes) + u':' + pad(seconds) + (dropFrame_ ? u';' : u':')
        + pad(frames);
}

} // namespace kestrane::silverstack
