/*
 * Tests the helpers of the utils folder with GoogleTest: text forms of sizes and numbers, random
 * tokens, avatar addresses, searches in sorted lists, page padding and the machine's identity.
 * Most tests compare results with fixed expectations, picked at the edges where a rule changes.
 * The avatar test overrides a process-wide setting and has to clear it again. The identity tests
 * work on sample text and temporary files, apart from the last, which asks the real machine.
 */
#include "utils/adaptive_padding.h"
#include "utils/avatar.h"
#include "utils/bisect.h"
#include "utils/size.h"
#include "utils/system_uuid.h"
#include "utils/text_form.h"
#include "utils/tokens.h"

#include "config/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace kestrane::utils
{
namespace
{

TEST(SizeTest, TextFormHasThreeSignificantDigitsAndDecimalUnits)
{
    // 999'500 bytes stay in kB and round to 1.00e+3, so rounding does not move a size on to the
    // next unit. PB is the largest unit here, which is why 10^18 bytes read as 1.00e+3 PB. The
    // smallest qint64 is included because its magnitude does not fit in a qint64.
    struct Case {
        qint64 bytes;
        const char *text;
    } const cases[] = {
        { 0, "0 B" },
        { 1, "1.00 B" },
        { 999, "999 B" },
        { 1000, "1.00 kB" },
        { 1234, "1.23 kB" },
        { 1125, "1.13 kB" }, // an exact half rounds up
        { 12'345, "12.3 kB" },
        { 1'500'000, "1.50 MB" },
        { 999'500, "1.00e+3 kB" },
        { -1234, "-1.23 kB" },
        { 1'000'000'000'000'000'000, "1.00e+3 PB" },
        { std::numeric_limits<qint64>::max(), "9.22e+3 PB" },
        { std::numeric_limits<qint64>::min(), "-9.22e+3 PB" },
    };
    for (const Case &c : cases) {
        // Adds the byte count to a failure message, which would otherwise not say which row
        // failed.
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Size(c.bytes).toString(), QString::fromLatin1(c.text));
    }
}

TEST(TextFormTest, DoublesInTheirShortestForm)
{
    // The pairs 1e20 and 1e21, and 0.000001 and 1.5e-7, sit on either side of the switches between
    // fixed and exponent notation.
    struct Case {
        double value;
        const char *text;
    } const cases[] = {
        { 1.77778, "1.77778" },
        { 2.0, "2.0" },
        { 0.1, "0.1" },
        { -3.5, "-3.5" },
        { 1e21, "1e+21" },
        { 1e20, "100000000000000000000.0" },
        { 1.5e-7, "1.5e-7" },
        { 0.000001, "0.000001" },
        { 0.0, "0.0" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(doubleText(c.value), QString::fromLatin1(c.text));
    // Leading zeros do not count as significant digits, while trailing ones are added to reach the
    // count, as in "12.0".
    EXPECT_EQ(toStringAsPrecision(0.00123456, 3), u"0.00123");
    EXPECT_EQ(toStringAsPrecision(123.0, 3), u"123");
    EXPECT_EQ(toStringAsPrecision(12.0, 3), u"12.0");
}

TEST(TokensTest, HexTokensHaveTheirLengthAndAlphabet)
{
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    for (int i = 0; i < 50; ++i) {
        const QString short_ = Utils::tokenHex();
        const QString long_ = createTokenHex();
        EXPECT_EQ(short_.size(), 32);
        EXPECT_EQ(long_.size(), 64);
        EXPECT_TRUE(hex.match(short_).hasMatch()) << short_.toStdString();
        EXPECT_TRUE(hex.match(long_).hasMatch()) << long_.toStdString();
    }
    // With 256 random bits each, two equal tokens are practically impossible unless the source
    // repeats itself.
    EXPECT_NE(createTokenHex(), createTokenHex());
    // 05 shows that a leading zero is kept, and ff that a byte above 127 is not taken as negative.
    EXPECT_EQ(hexOfBytes(QByteArray("\x05\xff\x10", 3)), u"05ff10");
}

TEST(AvatarTest, AddressIsTheServiceFollowedByTheMd5OfTheEmail)
{
    // Fixes the service address, so the expectations below do not depend on the environment.
    config::setOverride(
        QString::fromLatin1(kAvatarServiceUrlSetting), QStringLiteral("https://avatars.test/a/"));
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash("Ann@Example.com", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(getAvatar(QStringLiteral("Ann@Example.com")),
        QStringLiteral("https://avatars.test/a/") + md5);
    // A missing email counts as an empty one; the digits below are the MD5 of empty input.
    EXPECT_EQ(getAvatar(std::nullopt), getAvatar(QString()));
    EXPECT_EQ(getAvatar(std::nullopt),
        QStringLiteral("https://avatars.test/a/d41d8cd98f00b204e9800998ecf8427e"));
    // The email is hashed as written, so a difference in case alone gives another address.
    EXPECT_NE(
        getAvatar(QStringLiteral("ann@example.com")), getAvatar(QStringLiteral("Ann@Example.com")));
    // Must come before the last check, which needs the setting without the override, and keeps the
    // override from later tests.
    config::clearOverrides();
    // Without an override the deployment's setting (the tests' environment names one) or the
    // built-in service applies.
    const QString deployed = qEnvironmentVariable("KESTRANE_AVATAR_SERVICE_URL",
        QString::fromLatin1(kDefaultAvatarServiceUrl));
    EXPECT_TRUE(getAvatar(QString()).startsWith(deployed));
}

TEST(BisectTest, StepsBetweenSegmentStarts)
{
    const QList<qint64> starts { 1000, 5000, 9000 };
    // getRight gives the first start strictly above the value, so 5000 leads to 9000. With no such
    // start the value itself comes back.
    EXPECT_EQ(getRight(starts, 4000), 5000);
    EXPECT_EQ(getRight(starts, 9000), 9000);
    EXPECT_EQ(getRight(starts, 500), 1000);
    EXPECT_EQ(getRight(starts, 5000), 9000);
    // getLeft gives the second nearest start strictly below the value, or 0. Below 6000 lie 1000
    // and 5000, so the result is 1000; below 5000 lies only 1000, so it is 0.
    EXPECT_EQ(getLeft(starts, 6000), 1000);
    EXPECT_EQ(getLeft(starts, 9500), 5000);
    EXPECT_EQ(getLeft(starts, 5000), 0);
    EXPECT_EQ(getLeft(starts, 1000), 0);
    EXPECT_EQ(bisectLeft(starts, 5000), 1);
    EXPECT_EQ(bisectRight(starts, 5000), 2);
    EXPECT_EQ(bisectLeft({}, 5), 0);
    EXPECT_EQ(getRight({}, 5), 5);
    EXPECT_EQ(getLeft({}, 5), 0);
}

TEST(AdaptivePaddingTest, PaddingFollowsTheWidth)
{
    EXPECT_EQ(adaptivePadding(700), QMarginsF(10, 5, 10, 0));
    EXPECT_EQ(adaptivePadding(2800), QMarginsF(24, 12, 24, 0));
    // Margins read left, top, right, bottom. The given 3.0 and 0.0 replace left and top, zero
    // included, while nullopt leaves the right at its computed 24.
    EXPECT_EQ(adaptivePadding(2800, 3.0, std::nullopt, 0.0), QMarginsF(3, 0, 24, 0));
    EXPECT_EQ(getAdaptivePadding(600), QMarginsF(12, 12, 12, 12));
    EXPECT_EQ(getAdaptivePadding(1200), QMarginsF(200, 12, 200, 12));
    // Just past 600 the side padding jumps from 12 to about 100. EXPECT_EQ compares doubles
    // exactly, so the expected value is calculated, not rounded.
    EXPECT_EQ(getAdaptivePadding(601).left(), 601.0 / 30 * 5);
    EXPECT_EQ(singleColumnWidth(1200, 500), 500);
    EXPECT_EQ(singleColumnWidth(300, 500), 300);
}

TEST(SystemUuidTest, ReadsTheIoregPlatformUuid)
{
    // The serial number stands first in the same form, so the parser has to go by the key.
    const QByteArray output
        = "+-o Root  <class IORegistryEntry, id 0x100000100>\n"
          "  +-o Mac  <class IOPlatformExpertDevice>\n"
          "    {\n"
          "      \"IOPlatformSerialNumber\" = \"C02XX\"\n"
          "      \"IOPlatformUUID\" = \"564D1A2B-0C3D-4E5F-8A9B-0123456789AB\"\n"
          "    }\n";
    EXPECT_EQ(parseIoregPlatformUuid(output), u"564D1A2B-0C3D-4E5F-8A9B-0123456789AB");
    EXPECT_THROW(parseIoregPlatformUuid("nothing here\n"), SystemUuidError);
}

TEST(SystemUuidTest, WithoutIoregTheFirstReadableIdFileCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("product_uuid"));
    const QString machineId = dir.filePath(QStringLiteral("machine-id"));
    QFile file(machineId);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789abcdef0123456789abcdef\n");
    file.close();
    // Neither the ioreg program nor the first file exists, so the search must pass both before it
    // reaches machine-id, whose line break is dropped.
    SystemUuidSources sources { dir.filePath(QStringLiteral("no-ioreg")), { missing, machineId } };
    EXPECT_EQ(readSystemUuid(sources), u"0123456789abcdef0123456789abcdef");

    sources.idFiles = { missing };
    EXPECT_THROW(readSystemUuid(sources), SystemUuidError);
}

TEST(SystemUuidTest, TheIdentityIsKeptForTheProcess)
{
    QString first;
    try {
        first = getSystemUUID();
    } catch (const SystemUuidError &) {
        GTEST_SKIP() << "this machine has no readable identity";
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(getSystemUUID(), first);
}

} // namespace
} // namespace kestrane::utils
