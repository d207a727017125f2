/*
 * Turns viewing records into seconds per user and local day, and derives the figures for charts
 * and texts from them. Records are parsed strictly, then folded into the summary, which also
 * tracks the latest start and write time seen; the summary converts to and from its stored
 * document. Folding only adds, so the caller must pass each record once. The daily and per-user
 * lists are computed from the summary and leave it unchanged.
 */
#include "features/statistics/views_cache.h"

#include "utils/record_reader.h"
#include "utils/short_duration.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace kestrane::statistics
{
namespace
{

using firebase::Timestamp;

// The type must match exactly: a number, a text or a missing value gives none instead of being
// converted.
std::optional<Timestamp> timestampOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>();
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return Timestamp::fromDateTime(value.toDateTime());
    return std::nullopt;
}

Timestamp requiredTimestamp(const QString &record, const QVariantMap &map, const QString &key)
{
    const std::optional<Timestamp> t = timestampOf(map.value(key));
    if (!t)
        throw utils::RecordReadError(record, key, QStringLiteral("not a timestamp"), map);
    return *t;
}

QString localText(const Timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(t.seconds * 1000 + t.nanos / 1'000'000, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The store's size of a text: its UTF-8 bytes and one.
qint64 textBytes(const QString &text)
{
    return text.toUtf8().size() + 1;
}

} // namespace

// Only the start is required. A missing write time is accepted, but one of the wrong type throws,
// as a record without a usable start does.
ClipView ClipView::fromJson(const QVariantMap &map)
{
    const QString record = QStringLiteral("ClipView");
    const utils::RecordReader reader(record, map);
    ClipView view;
    view.userId = reader.optionalText(QStringLiteral("userId"));
    view.startedAt = requiredTimestamp(record, map, QStringLiteral("startedAt"));
    view.playedSeconds = reader.optionalInteger(QStringLiteral("playedSeconds"));
    if (!reader.isAbsent(QStringLiteral("loggedAt")))
        view.loggedAt = requiredTimestamp(record, map, QStringLiteral("loggedAt"));
    return view;
}

QString ClipView::toString() const
{
    return QStringLiteral("ClipView{userId: ") + userId.value_or(QStringLiteral("null"))
        + QStringLiteral(", startedAt: ") + localText(startedAt)
        + QStringLiteral(", playedSeconds: ")
        + (playedSeconds ? QString::number(*playedSeconds) : QStringLiteral("null"))
        + QLatin1Char('}');
}

// Remembers the day per quarter hour, which spares the costly local time conversion for nearby
// instants. Division rounds down before 1970 as well: -1 s gives quarter -1, where plain division
// would give 0 and could place it on the following day.
QString DayKeys::dayOf(const Timestamp &instant)
{
    // Local midnights and changes of the offset fall on quarter hours.
    const qint64 quarter = instant.seconds >= 0 ? instant.seconds / 900 : (instant.seconds - 899) / 900;
    auto found = m_quarters.constFind(quarter);
    if (found != m_quarters.cend())
        return *found;
    // The start of the quarter stands for all its instants. In UTC, 1714564800 s is quarter
    // 1905072 and gives the key 2024-05-01T00:00:00.000; another time zone can give another day.
    const QDate day = QDateTime::fromSecsSinceEpoch(quarter * 900, Qt::LocalTime).date();
    const QString key = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000");
    // Bounds the memory at about 1041 days of quarters. Clearing loses no result, since a key can
    // be computed again.
    if (m_quarters.size() > 100000)
        m_quarters.clear();
    m_quarters.insert(quarter, key);
    return key;
}

// An older or missing version gives no value, while a malformed document of a current version
// throws; updateCache rebuilds in both cases.
std::optional<ViewsCache> ViewsCache::fromDocument(const QVariantMap &document)
{
    const QString record = QStringLiteral("ViewsCache");
    const utils::RecordReader reader(record, document);
    if (reader.real(QStringLiteral("version"), 0.0) < kVersion)
        return std::nullopt;
    ViewsCache c;
    const QVariantMap users = reader.requiredMap(QStringLiteral("cache"));
    for (auto user = users.cbegin(); user != users.cend(); ++user) {
        if (user.value().metaType() != QMetaType::fromType<QVariantMap>())
            throw utils::RecordReadError(record, QStringLiteral("cache"),
                QStringLiteral("the days of ") + user.key() + QStringLiteral(" are no map"),
                document);
        const QVariantMap days = user.value().toMap();
        // The entry is created even for a user without days, who then appears in userStats with 0
        // seconds.
        QMap<QString, qint64> &seconds = c.cache[user.key()];
        for (auto day = days.cbegin(); day != days.cend(); ++day) {
            // Both integer widths are accepted; a fractional number or a text throws instead of
            // being rounded into the totals.
            if (day.value().metaType() != QMetaType::fromType<qint64>()
                && day.value().metaType() != QMetaType::fromType<int>())
                throw utils::RecordReadError(record, QStringLiteral("cache"),
                    QStringLiteral("the seconds of ") + day.key() + QStringLiteral(" are no integer"),
                    document);
            seconds.insert(day.key(), day.value().toLongLong());
        }
    }
    c.maxDate = requiredTimestamp(record, document, QStringLiteral("maxDate"));
    // Without this mark the summary still loads, but updateCache reads all records again.
    if (!reader.isAbsent(QStringLiteral("loggedAtMark")))
        c.loggedAtMark = requiredTimestamp(record, document, QStringLiteral("loggedAtMark"));
    return c;
}

QVariantMap ViewsCache::toDocument() const
{
    QVariantMap users;
    for (auto user = cache.cbegin(); user != cache.cend(); ++user) {
        QVariantMap days;
        for (auto day = user.value().cbegin(); day != user.value().cend(); ++day)
            days.insert(day.key(), day.value());
        users.insert(user.key(), days);
    }
    QVariantMap document { { QStringLiteral("version"), kVersion },
        { QStringLiteral("cache"), users },
        { QStringLiteral("maxDate"), QVariant::fromValue(maxDate) } };
    if (loggedAtMark)
        document.insert(QStringLiteral("loggedAtMark"), QVariant::fromValue(*loggedAtMark));
    return document;
}

// An estimate made before writing, with the write mark counted even when unset. The fixed part is
// 315 bytes; a user "anna" adds 5 and each day 32, that is 23 characters, one more and 8 for the
// number, so one user with one day makes 352.
qint64 ViewsCache::documentBytes() const
{
    // The document's name, the four fields, and per user and day its key and value.
    qint64 bytes = 256 + textBytes(QStringLiteral("version")) + 8 + textBytes(QStringLiteral("cache"))
        + textBytes(QStringLiteral("maxDate")) + 8 + textBytes(QStringLiteral("loggedAtMark")) + 8;
    for (auto user = cache.cbegin(); user != cache.cend(); ++user) {
        bytes += textBytes(user.key());
        for (auto day = user.value().cbegin(); day != user.value().cend(); ++day)
            bytes += textBytes(day.key()) + 8;
    }
    return bytes;
}

void ViewsCache::fold(const QList<ClipView> &views, DayKeys &days)
{
    for (const ClipView &view : views) {
        // Records without a user share one entry under an empty key, so their time still counts in
        // the daily totals.
        QMap<QString, qint64> &user = cache[view.userId.value_or(QString())];
        // The whole playing time goes to the day the view started, even if it ran past midnight. A
        // missing time adds 0 but still creates the day.
        user[days.dayOf(view.startedAt)] += view.playedSeconds.value_or(0);
        // The marks never move back, so the order of the records does not matter.
        maxDate = std::max(maxDate, view.startedAt);
        if (view.loggedAt)
            loggedAtMark = loggedAtMark ? std::max(*loggedAtMark, *view.loggedAt) : *view.loggedAt;
    }
}

// Days come in the order they are first met, not by date: if one user has 2 and 3 May and the next
// 1 and 2 May, the list runs 2, 3, 1. The index holds positions because appending may move the
// elements.
QList<DailyStat> dailyStats(const ViewsCache &cache)
{
    QList<DailyStat> stats;
    QHash<QString, qsizetype> index;
    for (auto user = cache.cache.cbegin(); user != cache.cache.cend(); ++user) {
        for (auto day = user.value().cbegin(); day != user.value().cend(); ++day) {
            auto found = index.constFind(day.key());
            if (found == index.cend()) {
                index.insert(day.key(), stats.size());
                stats.append({ day.key(), day.value() });
            } else {
                stats[*found].seconds += day.value();
            }
        }
    }
    return stats;
}

QList<UserStat> userStats(const ViewsCache &cache)
{
    QList<UserStat> stats;
    for (auto user = cache.cache.cbegin(); user != cache.cache.cend(); ++user) {
        qint64 seconds = 0;
        for (qint64 s : user.value())
            seconds += s;
        stats.append({ user.key(), seconds });
    }
    // The sort is stable, so users with equal seconds keep the order of the summary.
    std::stable_sort(stats.begin(), stats.end(),
        [](const UserStat &a, const UserStat &b) { return a.seconds > b.seconds; });
    return stats;
}

// Started minutes are dropped before rounding to hundredths: 5459 s are 90 minutes and give 1.5,
// and 59 s give 0.
double hoursOf(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return std::round(double(minutes) / 60.0 * 100.0) / 100.0;
}

QString minutesText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("0min");
    // The odd seconds are cut off first, so 7530 s are formatted as 7500 s.
    return utils::shortDuration(std::chrono::seconds(seconds - seconds % 60));
}

} // namespace kestrane::statistics
