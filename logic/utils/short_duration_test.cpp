#include "utils/short_duration.h"

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

TEST(ShortDurationTest, NonZeroUnitsJoined)
{
    using std::chrono::seconds;
    const std::pair<qint64, const char *> cases[] = {
        { 0, "0s" },
        { 59, "59s" },
        { 60, "1min" },
        { 3903, "1h, 5min, 3s" },
        { 86'400 + 7, "1d, 7s" },
        { 2 * 604'800 + 3 * 86'400 + 3'600, "2w, 3d, 1h" },
        { -30, "-30s" },
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(shortDuration(seconds(value)), QLatin1String(text)) << value;
}

} // namespace
} // namespace kestrane::utils
