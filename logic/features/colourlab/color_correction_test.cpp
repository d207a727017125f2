/*
 * Checks the grade records against both of their sources, the clip document's maps and the
 * export's texts, and then their round trip, equality and text form. The map tests start from one
 * valid grade and spoil or drop a single key at a time, so a failure points at that key.
 */
#include "features/colourlab/color_correction.h"

#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrane::colourlab
{
namespace
{

using test_support::with;
using test_support::without;

// Takes variants so that a test can mix number types or pass something that is no number.
QVariantMap rgbMap(QVariant r, QVariant g, QVariant b)
{
    return { { QStringLiteral("r"), r }, { QStringLiteral("g"), g }, { QStringLiteral("b"), b } };
}

QVariantMap gradeMap()
{
    // The "cdl" map leaves out "power" and "slope" on purpose: the first test reads their defaults
    // from it.
    return { { QStringLiteral("sourceName"), QStringLiteral("Colour AI") },
        { QStringLiteral("lastChangedOn"), QStringLiteral("2024-02-03T04:05:06.789Z") },
        { QStringLiteral("lutURL"), QStringLiteral("https://storage/lut.cube") },
        { QStringLiteral("lutName"), QStringLiteral("lut") },
        { QStringLiteral("cdl"),
            QVariantMap { { QStringLiteral("offset"), rgbMap(0.1, 0.2, 0.3) },
                { QStringLiteral("saturation"), 0.8 } } } };
}

TEST(ColorCorrectionTest, ReadsAGradeWithCdlDefaults)
{
    const ColorCorrection c = ColorCorrection::fromJson(gradeMap());
    EXPECT_EQ(c.sourceName, u"Colour AI");
    EXPECT_EQ(c.lastChangedOn, utils::DateTime::utc(2024, 2, 3, 4, 5, 6, 789));
    EXPECT_EQ(c.cdl.offset, (RGB { 0.1, 0.2, 0.3 }));
    EXPECT_EQ(c.cdl.power, (RGB { 1.0, 1.0, 1.0 }));
    EXPECT_EQ(c.cdl.slope, (RGB { 1.0, 1.0, 1.0 }));
    EXPECT_EQ(c.cdl.saturation, 0.8);

    // An empty map is a valid CDL and gives the identity grade, whereas an empty RGB map would
    // fail, as its three keys are required.
    const CDL identity = CDL::fromJson({});
    EXPECT_EQ(identity, CDL {});
    EXPECT_EQ(identity.saturation, 1.0);
    // Whole numbers of either integer type are taken as doubles.
    EXPECT_EQ(RGB::fromJson(rgbMap(1, 0, qint64(0))), (RGB { 1.0, 0.0, 0.0 }));
}

TEST(ColorCorrectionTest, EachFailingKeyIsNamed)
{
    // The last two texts of a row are the record and the key that the error must name. For a
    // nested fault that is the innermost record: an offset without "b" is reported as RGB's "b",
    // not as ColorCorrection's "cdl". The export's text forms, such as "0 0 0" for an offset, are
    // refused here.
    test_support::expectEachFails(ColorCorrection::fromJson,
        {
            { "no cdl", without(gradeMap(), "cdl"), "ColorCorrection", "cdl" },
            { "no LUT address", without(gradeMap(), "lutURL"), "ColorCorrection", "lutURL" },
            { "number as source", with(gradeMap(), "sourceName", 1), "ColorCorrection",
                "sourceName" },
            { "unparsable change time", with(gradeMap(), "lastChangedOn", QStringLiteral("now")),
                "ColorCorrection", "lastChangedOn" },
            { "text as cdl", with(gradeMap(), "cdl", QStringLiteral("x")), "ColorCorrection",
                "cdl" },
            { "text as offset",
                with(gradeMap(), "cdl",
                    QVariantMap { { QStringLiteral("offset"), QStringLiteral("0 0 0") } }),
                "CDL", "offset" },
            { "text as saturation",
                with(gradeMap(), "cdl",
                    QVariantMap { { QStringLiteral("saturation"), QStringLiteral("1") } }),
                "CDL", "saturation" },
            { "offset without b",
                with(gradeMap(), "cdl",
                    QVariantMap { { QStringLiteral("offset"),
                        QVariantMap { { QStringLiteral("r"), 1 }, { QStringLiteral("g"), 1 } } } }),
                "RGB", "b" },
        });
}

TEST(ColorCorrectionTest, ColourlabTexts)
{
    EXPECT_EQ(RGB::fromColourlab(QStringLiteral("0.1 0.2 0.3")), (RGB { 0.1, 0.2, 0.3 }));
    EXPECT_EQ(RGB::fromColourlab(QStringLiteral("0.1 0.2 0.3 0.4")), (RGB { 0.1, 0.2, 0.3 }));
    // In turn: too few numbers, a doubled blank that makes an empty second part, a part that is no
    // number, and an empty text.
    for (const char *bad : { "0.1 0.2", "0.1  0.2 0.3", "0.1 x 0.3", "" })
        EXPECT_THROW(RGB::fromColourlab(QString::fromLatin1(bad)), ColourlabFormatError) << bad;

    const QVariantMap cdl { { QStringLiteral("Offset"), QStringLiteral("0 0 0") },
        { QStringLiteral("Power"), QStringLiteral("1 1 1") },
        { QStringLiteral("Slope"), QStringLiteral("1.1 1 0.9") },
        { QStringLiteral("Saturation"), QStringLiteral("0.95") } };
    const CDL read = CDL::fromColourlab(cdl);
    EXPECT_EQ(read.slope, (RGB { 1.1, 1.0, 0.9 }));
    EXPECT_EQ(read.saturation, 0.95);
    // A saturation of 1 is refused as a number, since the export carries texts only.
    EXPECT_THROW(CDL::fromColourlab(with(cdl, "Saturation", 1)), ColourlabFormatError);
    EXPECT_THROW(CDL::fromColourlab(without(cdl, "Power")), ColourlabFormatError);
}

TEST(ColorCorrectionTest, RoundTripAndEquality)
{
    const ColorCorrection c = ColorCorrection::fromJson(gradeMap());
    const QVariantMap json = c.toJson();
    EXPECT_EQ(json.value(QStringLiteral("lastChangedOn")).toString(), u"2024-02-03T04:05:06.789Z");
    const ColorCorrection back = ColorCorrection::fromJson(json);
    EXPECT_TRUE(test_support::sameRecord(back, c));
    EXPECT_TRUE(back.lastChangedOn.isUtc());

    ColorCorrection local = c;
    // The same instant in local time is a different value, so equality covers the kind of time as
    // well as the moment.
    local.lastChangedOn = c.lastChangedOn.toLocal();
    EXPECT_NE(local, c);
    ColorCorrection other = c;
    other.cdl.power.g = 1.01;
    EXPECT_NE(other, c);
    // The defaulted comparison follows the doubles, so a record holding a NaN differs even from
    // itself.
    RGB nan { std::numeric_limits<double>::quiet_NaN(), 0, 0 };
    EXPECT_NE(nan, nan);
}

TEST(ColorCorrectionTest, TextForms)
{
    // Whole values keep their ".0" in the text form.
    EXPECT_EQ((RGB { 1.0, 0.5, 0.0 }).toString(), u"RGB{r: 1.0, g: 0.5, b: 0.0}");
    EXPECT_EQ(CDL {}.toString(),
        u"CDL{offset: RGB{r: 0.0, g: 0.0, b: 0.0}, power: RGB{r: 1.0, g: "
        u"1.0, b: 1.0}, slope: RGB{r: 1.0, g: 1.0, b: 1.0}, saturation: 1.0}");
}

} // namespace
} // namespace kestrane::colourlab
