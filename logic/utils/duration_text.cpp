/*
 * Splits a duration from the largest unit down, each unit taking what the larger ones left over.
 */
#include "utils/duration_text.h"

#include <QStringList>

namespace kestrane::utils
{

QString shortDuration(std::chrono::milliseconds duration)
{
    // The cast truncates towards zero and the sign is dropped below: -3'903'999 ms becomes 3903 s,
    // which is 1h with 303 s left, then 5min and 3s.
    qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds < 0)
        seconds = -seconds;
    const struct {
        qint64 size;
        const char *unit;
    } units[]
        = { { 7 * 24 * 3600, "w" }, { 24 * 3600, "d" }, { 3600, "h" }, { 60, "min" }, { 1, "s" } };
    QStringList parts;
    for (const auto &u : units) {
        const qint64 n = seconds / u.size;
        seconds %= u.size;
        if (n != 0)
            parts.append(QString::number(n) + QLatin1String(u.unit));
    }
    return parts.isEmpty() ? QStringLiteral("0s") : parts.join(QStringLiteral(", "));
}

} // namespace kestrane::utils
