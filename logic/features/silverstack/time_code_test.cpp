#include "features/silverstack/time_code.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrane::silverstack
{
namespace
{

using namespace std::chrono_literals;

struct ReadCase {
    double rate;
    const char *text;
    qint64 frames;
    const char *written; // the text written back
};

TEST(TimeCodeTest, ReadsAndWritesFrameCounts)
{
    const ReadCase cases[] = {
        { 25.0, "10:00:00:00", 900000, "10:00:00:00" },
        { 29.97, "01:00:00;00", 107892, "01:00:00;00" },
        { 29.97, "00:00:59;29", 1799, "00:00:59;29" },
        { 29.97, "00:10:00;00", 17982, "00:10:00;00" },
        { 29.97, "00:01:00;02", 1800, "00:01:00;02" },
        { 59.94, "00:01:00;04", 3600, "00:01:00;04" },
        // A left-out number reads as the frame before it.
        { 29.97, "00:01:00;00", 1798, "00:00:59;28" },
        // Drop-frame numbering whatever the rate.
        { 25.0, "01:00:00;00", 89892, "00:59:59;07" },
        { 23.976, "01:00:00:00", 86400, "01:00:00:00" },
        // The separators before minutes and seconds are not looked at.
        { 25.0, "10.00.00:00", 900000, "10:00:00:00" },
        // Fields are taken as they come; nothing after position 10 is read.
        { 25.0, "00:00:00:30xyz", 30, "00:00:01:05" },
        { 25.0, "00:61:00:00", 91500, "01:01:00:00" },
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.text);
        const TimeCode code = TimeCode::fromString(c.rate, QString::fromLatin1(c.text));
        EXPECT_EQ(code.frameCount(), c.frames);
        EXPECT_EQ(code.frameRate(), c.rate);
        EXPECT_EQ(code.toString(), QString::fromLatin1(c.written));
    }
}

TEST(TimeCodeTest, DropFrameBoundaries)
{
    struct Step {
        double rate;
        const char *before;
        const char *after; // one frame later
    } const steps[] = {
        { 29.97, "00:00:59;29", "00:01:00;02" },
        { 29.97, "00:01:59;29", "00:02:00;02" },
        { 29.97, "00:09:59;29", "00:10:00;00" }, // the tenth minute keeps its numbers
        { 29.97, "00:10:59;29", "00:11:00;02" },
        { 29.97, "00:59:59;29", "01:00:00;00" },
        { 29.97, "23:59:59;29", "00:00:00;00" }, // hours run modulo 24
        { 59.94, "00:00:59;59", "00:01:00;04" },
        { 59.94, "00:09:59;59", "00:10:00;00" },
        { 25.0, "23:59:59:24", "00:00:00:00" },
        { 30.0, "00:00:59:29", "00:01:00:00" },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.before);
        TimeCode code = TimeCode::fromString(s.rate, QString::fromLatin1(s.before));
        code = TimeCode(code.frameCount() + 1, code.frameRate(), code.dropFrame());
        EXPECT_EQ(code.toString(), QString::fromLatin1(s.after));
    }

    // Every frame of the first hour at 29.97 drop frame writes and reads back to itself.
    for (qint64 frame = 0; frame < 107892; ++frame) {
        const QString text = TimeCode(frame, 29.97, true).toString();
        ASSERT_EQ(TimeCode::fromString(29.97, text).frameCount(), frame) << text.toStdString();
    }
}

TEST(TimeCodeTest, PlaybackMovesTheCodeForward)
{
    TimeCode code = TimeCode::fromString(25.0, u"10:00:00:00");
    code.addDuration(1039900us); // 1039 whole milliseconds: 25.975 frames, rounded down
    EXPECT_EQ(code.frameCount(), 900025);
    EXPECT_EQ(code.toString(), u"10:00:01:00");

    TimeCode film = TimeCode::fromString(23.976, u"01:00:00:00");
    film.addDuration(1h);
    EXPECT_EQ(film.frameCount(), 86400 + 86313);
    EXPECT_EQ(film.toString(), u"01:59:56:09"); // the text counts 24 frames a second

    TimeCode start(0, 25.0, false);
    EXPECT_EQ(start.toString(), u"00:00:00:00");
    start.addDuration(999us); // less than a millisecond moves nothing
    EXPECT_EQ(start.frameCount(), 0);
}

TEST(TimeCodeTest, MalformedTextsFail)
{
    EXPECT_THROW(TimeCode::fromString(25.0, u"10:00:00:0"), TimeCodeRangeError);
    EXPECT_THROW(TimeCode::fromString(25.0, u""), TimeCodeRangeError);
    EXPECT_THROW(TimeCode::fromString(25.0, u"1a:00:00:00"), TimeCodeFormatError);
    EXPECT_THROW(TimeCode::fromString(25.0, u"10:00:00: 1"), TimeCodeFormatError);
    EXPECT_THROW(TimeCode::fromString(25.0, u"-1:00:00:00"), TimeCodeFormatError);
}

TEST(TimeCodeTest, OddFrameRatesStillGiveAText)
{
    // Below 0.5 frames per second the time base would be 0 and below about 7.5 no numbers would
    // be dropped: the text form then counts one frame per second and drops nothing.
    EXPECT_EQ(TimeCode(90, 0.0, false).toString(), u"00:01:30:00");
    EXPECT_EQ(TimeCode(90, 0.4, true).toString(), u"00:01:30;00");
    EXPECT_EQ(TimeCode(100, 5.0, true).toString(), u"00:00:20;00");
    EXPECT_EQ(TimeCode::fromString(5.0, u"00:00:20;00").frameCount(), 100);
    EXPECT_EQ(TimeCode(-1, 25.0, false).toString(), u"23:59:59:24");
}

} // namespace
} // namespace kestrane::silverstack
