#include "utils/short_duration.h"

#include <QStringList>

namespace kestrane::utils
{

QString shortDuration(std::chrono::milliseconds duration)
{
    if (duration.count() < 0)
        return QLatin1Char('-') + shortDuration(-duration);
    qint64 rest = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    struct Unit {
        qint64 seconds;
        const char *suffix;
    };
    static constexpr Unit units[] = { { 604'800, "w" }, { 86'400, "d" }, { 3'600, "h" },
        { 60, "min" }, { 1, "s" } };
    QStringList parts;
    for (const Unit &unit : units) {
        const qint64 count = rest / unit.seconds;
        rest %= unit.seconds;
        if (count != 0)
            parts.append(QString::number(count) + QLatin1String(unit.suffix));
    }
    return parts.isEmpty() ? QStringLiteral("0s") : parts.join(QStringLiteral(", "));
}

} // namespace kestrane::utils
