/*
 * Tests the path of a LUT from .cube text to published picture: parsing, sampling, the reasons for
 * refusal, packing into bytes and the life of a published id. The inputs are built in memory,
 * either by hand with a distinct value at each corner or by identity(), whose expected results
 * follow directly from the input colour. Refusals run as a table of texts, each paired with a
 * piece of the message it must cause.
 */
#include "features/colourlab/cube_lut.h"

#include "async/testing/case_name.h"
#include "features/colourlab/grade_lut_images.h"

#include <gtest/gtest.h>

namespace kestrane::colourlab
{
namespace
{

// A 2-point LUT whose entries each name their own grid corner: r, g and b become 0.1 + 0.8 *
// index, the blue output inverted.
const QByteArray kTwoPoints = QByteArrayLiteral("# made by hand\r\n"
                                                "TITLE \"Corners\"\r\n"
                                                "\r\n"
                                                "LUT_3D_SIZE 2\r\n"
                                                "0.1 0.1 0.9\r\n"
                                                "0.9 0.1 0.9\r\n"
                                                "0.1 0.9 0.9\r\n"
                                                "0.9 0.9 0.9\r\n"
                                                "0.1 0.1 0.1\r\n"
                                                "0.9 0.1 0.1\r\n"
                                                "0.1 0.9 0.1\r\n"
                                                "0.9 0.9 0.1\r\n");

// Each entry holds its own grid position from 0 to 1, so a lookup returns where the input lies
// within the domain. `header` goes before the size line and must bring its own line ends; `size`
// must be at least 2, since the steps are divided by size - 1.
QByteArray identity(int size, const QByteArray &header = {})
{
    QByteArray text = header + "LUT_3D_SIZE " + QByteArray::number(size) + "\n";
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                text += QByteArray::number(double(r) / (size - 1)) + ' '
                    + QByteArray::number(double(g) / (size - 1)) + ' '
                    + QByteArray::number(double(b) / (size - 1)) + '\n';
    return text;
}

// The tolerance leaves room for float rounding in the interpolation.
void expectNear(const std::array<float, 3> &got, const std::array<float, 3> &want)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << "channel " << i;
}

TEST(CubeLutTest, ReadsTheGridWithRedChangingFastest)
{
    // The text also has CRLF line ends, a comment and a blank line, which must not disturb the
    // values or the count of rows.
    const CubeLut lut = CubeLut::parse(kTwoPoints);
    EXPECT_EQ(lut.title, u"Corners");
    ASSERT_EQ(lut.size, 2);
    ASSERT_EQ(lut.table.size(), 8U);
    // Index 1 + 2 * (0 + 2 * 0) = 1, the second row; one step in green is index 2 and one step in
    // blue index 4.
    expectNear(lut.at(1, 0, 0), { 0.9F, 0.1F, 0.9F });
    expectNear(lut.at(0, 1, 0), { 0.1F, 0.9F, 0.9F });
    expectNear(lut.at(0, 0, 1), { 0.1F, 0.1F, 0.1F });
    expectNear(lut.at(1, 1, 1), { 0.9F, 0.9F, 0.1F });
}

TEST(CubeLutTest, InterpolatesTrilinearlyBetweenTheGridPoints)
{
    const CubeLut lut = CubeLut::parse(kTwoPoints);
    expectNear(lut.sample({ 0.0F, 0.0F, 0.0F }), { 0.1F, 0.1F, 0.9F });
    expectNear(lut.sample({ 1.0F, 1.0F, 1.0F }), { 0.9F, 0.9F, 0.1F });
    expectNear(lut.sample({ 0.5F, 0.5F, 0.5F }), { 0.5F, 0.5F, 0.5F });
    // Red 0.1 + 0.8 * 0.25 = 0.3, green 0.1 + 0.8 * 0.75 = 0.7, blue, which falls, 0.9 - 0.8 * 0.5
    // = 0.5.
    expectNear(lut.sample({ 0.25F, 0.75F, 0.5F }), { 0.3F, 0.7F, 0.5F });
    // Outside the domain the edge's values.
    expectNear(lut.sample({ -0.5F, 1.5F, 0.0F }), { 0.1F, 0.9F, 0.9F });

    const CubeLut larger = CubeLut::parse(identity(17));
    // Red 0.3 lands at 0.3 * 16 = 4.8, between two grid points; interpolating a linear ramp must
    // give the input back.
    expectNear(larger.sample({ 0.3F, 0.61F, 0.97F }), { 0.3F, 0.61F, 0.97F });
}

TEST(CubeLutTest, TheDomainMapsTheInputOntoTheGrid)
{
    // The bounds come before LUT_3D_SIZE here, and red and blue have ranges other than 0 to 1.
    const CubeLut lut = CubeLut::parse(identity(3, "DOMAIN_MIN 0 0 -1\nDOMAIN_MAX 2 1 1\n"));
    EXPECT_EQ(lut.domainMin, (std::array<float, 3> { 0.0F, 0.0F, -1.0F }));
    EXPECT_EQ(lut.domainMax, (std::array<float, 3> { 2.0F, 1.0F, 1.0F }));
    // Red 1.0 lies in the middle of its axis, blue 0.0 in the middle of its own.
    expectNear(lut.sample({ 1.0F, 0.25F, 0.0F }), { 0.5F, 0.25F, 0.5F });
    // Red 3 is above its maximum of 2 and blue -2 below its minimum of -1, so they are held at 1
    // and 0.
    expectNear(lut.sample({ 3.0F, 0.0F, -2.0F }), { 1.0F, 0.0F, 0.0F });

    const CubeLut range = CubeLut::parse(identity(2, "LUT_3D_INPUT_RANGE 0.5 1.5\n"));
    EXPECT_EQ(range.domainMin, (std::array<float, 3> { 0.5F, 0.5F, 0.5F }));
    EXPECT_EQ(range.domainMax, (std::array<float, 3> { 1.5F, 1.5F, 1.5F }));
    // Each channel is (input - 0.5) / (1.5 - 0.5), so both ends of the range and its middle are
    // covered.
    expectNear(range.sample({ 1.0F, 0.5F, 1.5F }), { 0.5F, 0.0F, 1.0F });
}

struct RefusedCube {
    std::string name;
    QByteArray text;
    std::string reason; // a part of the error's text
};

class CubeLutRefusalTest : public ::testing::TestWithParam<RefusedCube>
{
};

TEST_P(CubeLutRefusalTest, IsRefusedWithItsReason)
{
    // Caught by hand because the message is checked as well as the type; another type of exception
    // is not caught here and fails the test.
    try {
        CubeLut::parse(GetParam().text);
        FAIL() << "read without an error";
    } catch (const CubeFormatError &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
}

// The final line end is dropped first, so that the search finds the one before the last row; that
// one is kept.
QByteArray withoutLastRow(QByteArray text)
{
    text.chop(1);
    return text.left(text.lastIndexOf('\n') + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, CubeLutRefusalTest,
    ::testing::Values(RefusedCube { "empty", QByteArray(), "no LUT_3D_SIZE" },
        RefusedCube { "no size", "0 0 0\n", "line 1: a row of values before LUT_3D_SIZE" },
        RefusedCube { "a row short", withoutLastRow(identity(2)),
            "7 rows of values where "
            "LUT_3D_SIZE 2 needs 8" },
        RefusedCube { "a row too many", identity(2) + "1 1 1\n", "line 10: more rows" },
        RefusedCube { "two numbers in a row", "LUT_3D_SIZE 2\n0 0\n", "line 2: expected three" },
        RefusedCube { "four numbers in a row", "LUT_3D_SIZE 2\n0 0 0 0\n", "expected three" },
        RefusedCube { "not a number", "LUT_3D_SIZE 2\n0 0x1 0\n", "\"0x1\" is not a number" },
        RefusedCube { "not finite", "LUT_3D_SIZE 2\n0 inf 0\n", "is not a number" },
        RefusedCube { "size one", "LUT_3D_SIZE 1\n0 0 0\n", "from 2 to 256" },
        RefusedCube { "size too large", "LUT_3D_SIZE 257\n", "from 2 to 256" },
        RefusedCube { "size not whole", "LUT_3D_SIZE 2.5\n", "from 2 to 256" },
        RefusedCube { "two sizes", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n", "a second LUT_3D_SIZE" },
        RefusedCube { "a 1D LUT", "LUT_1D_SIZE 16\n", "a 1D LUT" },
        RefusedCube { "an empty domain", identity(2, "DOMAIN_MIN 0 0.5 0\nDOMAIN_MAX 1 0.5 1\n"),
            "DOMAIN_MIN is not below DOMAIN_MAX" },
        RefusedCube { "a short domain", "DOMAIN_MIN 0 0\n", "line 1: expected three" },
        RefusedCube { "an unknown keyword", "LUT_3D_SIZE 2\nGAMMA 2.2\n", "unknown keyword" },
        RefusedCube { "a keyword among the rows", "LUT_3D_SIZE 2\n0 0 0\nTITLE \"x\"\n",
            "line 3: a keyword among the rows" },
        RefusedCube { "a picture", QByteArray("\x89PNG\r\n\x1a\n", 8), "unknown keyword" }),
    test_support::CaseName());

TEST(GradeLutImagesTest, PacksEachValueAsTwoBytesInItsSliceAndRow)
{
    CubeLut lut = CubeLut::parse(identity(3));
    // Index 14. The three values cover rounding, the smallest step above zero and a value over the
    // range.
    lut.table[size_t(2 + 3 * (1 + 3 * 1))] = { 0.5F, 1.0F / 65535.0F, 2.0F }; // r 2, g 1, b 1
    const QImage image = packLut(lut);
    ASSERT_EQ(image.size(), QSize(9, 6));
    // Slice b = 1 starts at x = 3; the high bytes in row g, the low bytes in row 3 + g.
    const QRgb high = image.pixel(3 + 2, 1);
    const QRgb low = image.pixel(3 + 2, 3 + 1);
    // 0.5 * 65535 = 32767.5, which lround() takes away from zero to 32768: high byte 128, low byte
    // 0.
    EXPECT_EQ(qRed(high) * 256 + qRed(low), 32768); // 0.5
    EXPECT_EQ(qGreen(high) * 256 + qGreen(low), 1);
    EXPECT_EQ(qBlue(high) * 256 + qBlue(low), 65535); // clamped to 1
    EXPECT_EQ(qAlpha(high), 255);
    // The corner (2, 2, 2): white.
    EXPECT_EQ(image.pixel(8, 2), qRgba(255, 255, 255, 255));
    // The low half of the same entry: x = 2 * 3 + 2 = 8, y = 3 + 2 = 5. Full white is 65535, so
    // both of its bytes are 255.
    EXPECT_EQ(image.pixel(8, 5), qRgba(255, 255, 255, 255));
}

TEST(GradeLutImagesTest, APackedLutIsPublishedWhileItsHandleLives)
{
    QString id;
    {
        const GradeLut lut(CubeLut::parse(identity(4)));
        id = lut.imageId();
        // Size 4 gives 4 * 4 = 16 pixels across and 2 * 4 = 8 down, at 4 bytes each.
        EXPECT_EQ(publishedLutImage(id).size(), QSize(16, 8));
        EXPECT_EQ(lut.imageBytes(), 16 * 8 * 4);
        // Made while the first handle still lives, so both ids are in use at once.
        const GradeLut other(CubeLut::parse(identity(2)));
        EXPECT_NE(other.imageId(), id);
    }
    EXPECT_TRUE(publishedLutImage(id).isNull());
}

} // namespace
} // namespace kestrane::colourlab
