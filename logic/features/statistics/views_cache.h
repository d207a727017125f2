#pragma once
// The viewing statistics of a project: its viewing records ("clipViews", one per five seconds of
// playback) folded into seconds per user and local day, and the summary document that keeps the
// fold ("clipViewsCache/cache") so that each load reads only the records that came since.
//
// Which records came since: the records of one view all carry the view's start ("startedAt"), and
// a view runs on after its first records were counted, so a mark on the start would skip its
// later records. Each record carries the store's time of its write ("loggedAt"), and the summary
// the latest write time it counted ("loggedAtMark"): later writes are exactly the records not yet
// counted. Records of writers that set no write time are found by their start, as before
// ("maxDate"). A summary without the write-time mark (older writers) is rebuilt from all records.

#include "firebase/firestore/value_types.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrane::statistics
{

// A viewing record as the statistics read it.
struct ClipView {
    std::optional<QString> userId;
    firebase::Timestamp startedAt;
    std::optional<qint64> playedSeconds;
    std::optional<firebase::Timestamp> loggedAt;

    // Throws utils::RecordReadError naming "ClipView" and the key.
    static ClipView fromJson(const QVariantMap &map);
    // "ClipView{userId: u1, startedAt: 2023-04-12T10:00:00.000, playedSeconds: 5}"
    QString toString() const;
};

// The local calendar day of an instant at midnight, "2023-04-12T00:00:00.000". Instants of one
// quarter hour share their day; the days of recent quarters are kept.
class DayKeys
{
public:
    QString dayOf(const firebase::Timestamp &instant);

private:
    QHash<qint64, QString> m_quarters;
};

struct ViewsCache {
    static constexpr double kVersion = 0.1;
    // A summary beyond this many bytes is not written (the store's limit is 1 MiB).
    static constexpr qint64 kMaxDocumentBytes = 1000 * 1000;

    // user id ("" for a record without one) -> day -> seconds
    QMap<QString, QMap<QString, qint64>> cache;
    firebase::Timestamp maxDate; // the latest "startedAt" counted
    std::optional<firebase::Timestamp> loggedAtMark; // the latest "loggedAt" counted

    // The summary of a document; none when it is missing or older than version 0.1. Throws
    // utils::RecordReadError for a document that cannot be read.
    static std::optional<ViewsCache> fromDocument(const QVariantMap &document);
    QVariantMap toDocument() const;
    // The size the store counts for the document, estimated from above.
    qint64 documentBytes() const;

    // Adds the records' seconds to their users' days and moves both marks.
    void fold(const QList<ClipView> &views, DayKeys &days);
};

// One bar of the chart "Clip Views".
struct DailyStat {
    QString day; // the day's text as the summary keeps it
    qint64 seconds = 0;
};
// One bar of the chart "Views Per User".
struct UserStat {
    QString userId;
    qint64 seconds = 0;
};

// The days in the order of their first appearance, each with the seconds of all users.
QList<DailyStat> dailyStats(const ViewsCache &cache);
// Per user the seconds of all days, the largest first.
QList<UserStat> userStats(const ViewsCache &cache);
// Seconds as hours for the charts: whole minutes, divided by 60, to two decimal places.
double hoursOf(qint64 seconds);
// Seconds as the short form with minutes as its smallest unit ("2h, 5min"; "0min").
QString minutesText(qint64 seconds);

} // namespace kestrane::statistics
