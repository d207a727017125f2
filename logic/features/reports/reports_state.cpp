/*
 * Reads clips back out of the shared list that reels and days point into, and gives the reports
 * state its text form and hash.
 */
#include "features/reports/reports_state.h"

#include <QHash>
#include <QStringList>

namespace kestrane::reports
{

QList<browser::ClipWithDetails> ClipSelection::toList() const
{
    QList<browser::ClipWithDetails> list;
    list.reserve(positions.size());
    // With no positions the source is never touched, so a default-made selection with a null
    // source gives an empty list.
    for (qsizetype p : positions)
        list.append(source->at(p));
    return list;
}

QList<browser::ClipWithDetails> Reel::missingClips() const
{
    QList<browser::ClipWithDetails> missing;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clips.at(i).h264.isEmpty())
            missing.append(clips.at(i));
    }
    return missing;
}

const QList<Report> &ReportsState::reports() const
{
    // Static because a reference is returned: it must stay valid after the call.
    static const QList<Report> none;
    if (const Loaded *loaded = as<Loaded>(); loaded && loaded->reports)
        return *loaded->reports;
    return none;
}

QString ReportsState::toString() const
{
    if (is<Initial>())
        return QStringLiteral("ReportsState.initial()");
    QStringList parts;
    for (const Report &report : reports())
        parts.append(QStringLiteral("Report(") + report.title + QLatin1Char(')'));
    return QStringLiteral("ReportsState.loaded(reports: [") + parts.join(QStringLiteral(", "))
        + QStringLiteral("])");
}

size_t qHash(const ReportsState &state, size_t seed)
{
    // Hashes the list's address, not its contents, to agree with Loaded's equality: equal states
    // share one list and so hash alike.
    if (const auto *loaded = state.as<ReportsState::Loaded>())
        return ::qHash(reinterpret_cast<quintptr>(loaded->reports.get()), seed ^ 1u);
    return ::qHash(0, seed);
}

} // namespace kestrane::reports
