/*
 * Pins the metadata texts from the bottom up: first the bare number, shutter and duration forms,
 * then whole rows built with loaded texts. The fixture loads English once for its tests and reads
 * the rows through the current texts, which are global state. The test that switches languages has
 * English as its last case, so the tests that expect English labels find them loaded in whatever
 * order they run.
 */
#include "features/browser/clip_metadata.h"

#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/short_duration.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrane::browser
{
namespace
{

using namespace std::chrono_literals;

// Each test fills in a clip by hand and leaves the other fields at their defaults, which give no
// rows.
class ClipMetadataTest : public ::testing::Test
{
protected:
    // The labels compared below are English, so the texts must be ready before the first test. No
    // event loop runs here, so the wait has to process the events itself.
    static void SetUpTestSuite()
    {
        auto loading = l10n::S::load(intl::LocaleId(QStringLiteral("en")));
        while (!loading.isReady())
            QCoreApplication::processEvents();
    }
    QList<MetadataRow> rows(const ClipWithDetails &clip)
    {
        return clipMetadataRows(clip, *l10n::S::current());
    }
    // The value of the row with that label; "-" when there is none.
    QString value(const ClipWithDetails &clip, const char *label)
    {
        for (const MetadataRow &row : rows(clip))
            if (row.label == QLatin1String(label))
                return row.value;
        return QStringLiteral("-");
    }
};

TEST(NumberForms, PlainAndFixed)
{
    // 0.1 + 0.2 is not the double nearest to 0.3, so the shortest text that reads back to it needs
    // 17 digits.
    struct Case {
        double value;
        const char *plain;
    } plain[] = { { 35, "35.0" }, { 0.6, "0.6" }, { -2, "-2.0" }, { 5600, "5600.0" },
        { 23.976, "23.976" }, { 0.1 + 0.2, "0.30000000000000004" } };
    for (const Case &c : plain)
        EXPECT_EQ(plainNumber(c.value), QLatin1String(c.plain)) << c.value;
    EXPECT_EQ(plainNumber(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
    EXPECT_EQ(fixedNumber(2.5, 2), QStringLiteral("2.50"));
    // The value is rounded, not cut, and 0 decimals leave no point, which gives the shutter
    // fraction its whole denominator.
    EXPECT_EQ(fixedNumber(47.9, 0), QStringLiteral("48"));
    EXPECT_EQ(fixedNumber(800.5, 2), QStringLiteral("800.50"));
}

TEST(NumberForms, ShutterAngleAndFraction)
{
    // An exposure of half a frame's time gives 180 at either frame rate: 24 * 360 / 48 and 25 *
    // 360 / 50.
    EXPECT_EQ(shutterText(1.0 / 48, 24), QStringLiteral("180.0° | 1/48s"));
    EXPECT_EQ(shutterText(1.0 / 50, 25), QStringLiteral("180.0° | 1/50s"));
    EXPECT_EQ(shutterText(1.0 / 100, 25), QStringLiteral("90.0° | 1/100s"));
    EXPECT_EQ(shutterText(1.0 / 48, 0), QString());
    EXPECT_EQ(shutterText(0, 24), QString());
}

TEST(NumberForms, ShortDuration)
{
    // 83.5 s are 1 min and 23.5 s; the half second is cut off, not rounded up.
    EXPECT_EQ(utils::shortDuration(83500ms), QStringLiteral("1min, 23s"));
    // Less than a second still gives a text, so a very short clip keeps its duration row.
    EXPECT_EQ(utils::shortDuration(400ms), QStringLiteral("0s"));
    EXPECT_EQ(utils::shortDuration(3600s + 5min + 3s), QStringLiteral("1h, 5min, 3s"));
    // Eight days are one week and one day; the hours and minutes, both 0, are left out.
    EXPECT_EQ(utils::shortDuration(std::chrono::hours(24 * 8) + 1s), QStringLiteral("1w, 1d, 1s"));
}

TEST_F(ClipMetadataTest, OnlyLensAndTimecodeGiveTwoRowsLensFirst)
{
    ClipWithDetails clip;
    clip.lens = QStringLiteral("Signature Prime 35");
    clip.timecode = QStringLiteral("10:00:00:00");
    // Comparing the whole list also shows that the untouched fields add no row.
    EXPECT_EQ(rows(clip),
        (QList<MetadataRow> { { QStringLiteral("Lens"), QStringLiteral("Signature Prime 35") },
            { QStringLiteral("TC Start"), QStringLiteral("10:00:00:00") } }));
}

TEST_F(ClipMetadataTest, AllFifteenInOrder)
{
    ClipWithDetails clip;
    clip.lens = QStringLiteral("35mm");
    clip.focalLength = 35;
    clip.focusDistance = 2.5;
    clip.filter = QStringLiteral("Pola");
    clip.ndFilter = 0.6;
    clip.iso = 800;
    clip.sensorFps = 24;
    clip.whitePointKelvin = 5600;
    clip.whitePointCCShift = -2;
    clip.fstop = QStringLiteral("2.8");
    clip.tstop = QStringLiteral("2.9");
    // Gives a row only together with the sensor frame rate set above.
    clip.shutter = 1.0 / 48;
    clip.timecode = QStringLiteral("10:00:00:00");
    clip.duration = 83.5;
    // Sizes go in steps of 1000: this is 1.23 MB, where steps of 1024 would give 1.18.
    clip.fileSize = 1234567;
    QStringList texts;
    // Label and value joined in one text let a single comparison check wording, values and order.
    for (const MetadataRow &row : rows(clip))
        texts.append(row.label + QStringLiteral(": ") + row.value);
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("Lens: 35mm"), QStringLiteral("Focal Length: 35.0 mm"),
            QStringLiteral("Focus Distance: 2.50 m"), QStringLiteral("Filter: Pola"),
            QStringLiteral("ND Filter: 0.6"), QStringLiteral("ISO: 800"),
            QStringLiteral("Sensor FPS: 24"), QStringLiteral("White point: 5600.0K"),
            QStringLiteral("Tint: -2.0"), QStringLiteral("F-Stop: 2.8"),
            QStringLiteral("T-Stop: 2.9"), QStringLiteral("Shutter: 180.0° | 1/48s"),
            QStringLiteral("TC Start: 10:00:00:00"), QStringLiteral("Duration: 1min, 23s"),
            QStringLiteral("File size: 1.23 MB") }));
}

TEST_F(ClipMetadataTest, EdgeCases)
{
    ClipWithDetails clip;
    // One clip is changed step by step, so each check sees the fields set before it. The shutter
    // must be asked for now, while the sensor frame rate is still 0.
    clip.shutter = 1.0 / 48;
    EXPECT_EQ(value(clip, "Shutter"), QStringLiteral("-")); // sensor FPS 0
    clip.iso = 800.5;
    EXPECT_EQ(value(clip, "ISO"), QStringLiteral("800.50"));
    clip.sensorFps = 23.976;
    EXPECT_EQ(value(clip, "Sensor FPS"), QStringLiteral("23.976"));
    clip.sensorFps = 25;
    EXPECT_EQ(value(clip, "Sensor FPS"), QStringLiteral("25"));
    // Not 0, so the row is there although its text reads "0s"; a duration of exactly 0 gives no
    // row.
    clip.duration = 0.4;
    EXPECT_EQ(value(clip, "Duration"), QStringLiteral("0s"));
    clip.duration = 0;
    EXPECT_EQ(value(clip, "Duration"), QStringLiteral("-"));
    clip.focalLength = std::numeric_limits<double>::quiet_NaN(); // not 0: shown
    EXPECT_EQ(value(clip, "Focal Length"), QStringLiteral("NaN mm"));
    clip.ndFilter = 0; // set: shown even at 0
    EXPECT_EQ(value(clip, "ND Filter"), QStringLiteral("0.0"));
}

TEST_F(ClipMetadataTest, NumbersTakeTheDecimalSeparatorOfTheTextsLocale)
{
    ClipWithDetails clip;
    // Has a point of its own, to show that a text keeps it in each locale.
    clip.lens = QStringLiteral("Prime 1.4");
    clip.focalLength = 35;
    clip.focusDistance = 2.5;
    clip.shutter = 1.0 / 48;
    // 23.976 * 360 / 48 = 179.82, written as 179.8, so the angle has a separator to change as
    // well.
    clip.sensorFps = 23.976;
    clip.fileSize = 1500000;
    struct Case {
        const char *locale;
        const char *focal;
        const char *focus;
        const char *fps;
        const char *shutter;
        const char *size;
    };
    // German is here twice: de_CH writes a point where de writes a comma, so the region must take
    // part and not the language alone.
    const Case cases[] = {
        { "de", "35,0 mm", "2,50 m", "23,976", "179,8° | 1/48s", "1,50 MB" },
        { "de_CH", "35.0 mm", "2.50 m", "23.976", "179.8° | 1/48s", "1.50 MB" },
        { "fr", "35,0 mm", "2,50 m", "23,976", "179,8° | 1/48s", "1,50 MB" },
        { "en", "35.0 mm", "2.50 m", "23.976", "179.8° | 1/48s", "1.50 MB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        // Loading also switches the current locale, from which the decimal separator is taken.
        auto loading = l10n::S::load(intl::LocaleId::fromName(QString::fromLatin1(c.locale)));
        while (!loading.isReady())
            QCoreApplication::processEvents();
        const l10n::S &s = *l10n::S::current();
        // Looks rows up by the loaded label, since the labels change with the language and the
        // English ones may match no row.
        const auto shown = [&](const QString &label) {
            for (const MetadataRow &row : rows(clip))
                if (row.label == label)
                    return row.value;
            return QStringLiteral("-");
        };
        EXPECT_EQ(shown(s.metadata_focal_length()), QString::fromUtf8(c.focal));
        EXPECT_EQ(shown(s.metadata_focus_distance()), QString::fromUtf8(c.focus));
        EXPECT_EQ(shown(s.metadata_sensor_fps()), QString::fromUtf8(c.fps));
        EXPECT_EQ(shown(s.metadata_shutter()), QString::fromUtf8(c.shutter));
        EXPECT_EQ(shown(s.metadata_file_size()), QString::fromUtf8(c.size));
        EXPECT_EQ(shown(s.metadata_lens()), QStringLiteral("Prime 1.4")) << "a text of the record";
    }
}

} // namespace
} // namespace kestrane::browser
