/*
 * Turns the reports held by a ReportsCubit into list rows for the page, with running times and
 * sizes already formatted as text. Two inputs drive it separately: the cubit's state sets the rows
 * and the loading flag, and the current project's permissions set the administrator flag. Both
 * handlers also run once at construction, and a flag's signal goes out just when its value
 * changes. Each of the three sources may be null.
 */
#include "features/reports/reports_page_model.h"

#include "state/set_if_changed.h"
#include "utils/short_duration.h"
#include "utils/size.h"

#include <cmath>

namespace kestrane::reports
{
namespace
{

using Role = utils::RecordListModel<Report>::Role;

QVariantMap reelRow(const Reel &reel)
{
    // The keys are the names under which the page reads a reel, so renaming one here breaks the
    // page without a compile error.
    return { { QStringLiteral("name"), reel.name },
        { QStringLiteral("clipCount"), int(reel.clips.size()) },
        { QStringLiteral("duration"), durationText(reel.duration) },
        { QStringLiteral("size"), utils::Size(reel.fileSize).toString() },
        { QStringLiteral("complete"), reel.complete() } };
}

QList<Role> roles()
{
    return {
        { "title", [](const Report &r) { return QVariant(r.title); } },
        { "clipCount", [](const Report &r) { return QVariant(int(r.clips.size())); } },
        { "duration", [](const Report &r) { return QVariant(durationText(r.duration)); } },
        { "size", [](const Report &r) { return QVariant(utils::Size(r.fileSize).toString()); } },
        { "complete", [](const Report &r) { return QVariant(r.complete()); } },
        { "reels",
            [](const Report &r) {
                QVariantList reels;
                for (const Reel &reel : r.reels)
                    reels.append(reelRow(reel));
                return QVariant(reels);
            } },
    };
}

} // namespace

QString durationText(double seconds)
{
    // The rounding happens on milliseconds, so a sum just short of a whole second, such as 2.9996,
    // becomes 3000 ms and not 2999.
    return utils::shortDuration(std::chrono::milliseconds(std::llround(seconds * 1000.0)));
}

ReportsPageModel::ReportsPageModel(Sources sources, QObject *parent)
    : utils::RecordListModel<Report>(
        [](const Report &r) { return r.title; }, roles(), parent)
    , m_sources(std::move(sources))
{
    // A missing source leaves its connection handle empty, and disconnecting an empty handle in
    // the destructor does nothing.
    if (m_sources.cubit)
        m_stateConnection = connect(m_sources.cubit, &state::CubitBase::stateChanged, this,
            &ReportsPageModel::onState);
    if (m_sources.currentProject)
        m_projectConnection = connect(m_sources.currentProject, &state::ChangeNotifier::changed,
            this, &ReportsPageModel::onProject);
    // Whatever was set before the connections were made sends no further signal, so both handlers
    // read the present values here.
    onProject();
    onState();
}

ReportsPageModel::~ReportsPageModel()
{
    // QObject would drop these connections too, but only after this class's members are gone;
    // cutting them first keeps the handlers from running on a half-destroyed model.
    disconnect(m_stateConnection);
    disconnect(m_projectConnection);
}

void ReportsPageModel::onState()
{
    // A cubit that was never given or has since been destroyed counts as loading. This also guards
    // the next step, which reads the cubit just when loading is false.
    const bool loading = !m_sources.cubit || m_sources.cubit->state().is<ReportsState::Initial>();
    // Another project's list stays until the new one's first list; without a project (the
    // initial state) nothing stays.
    setItems(loading ? QList<Report>() : m_sources.cubit->state().reports());
    // The rows are replaced first, so whoever reacts to loadingChanged already finds the new list.
    if (state::setIfChanged(m_loading, loading))
        Q_EMIT loadingChanged();
}

void ReportsPageModel::onProject()
{
    const bool admin = m_sources.currentProject
        && m_sources.currentProject->project().permissions.contains(users::Permission::admin);
    if (state::setIfChanged(m_adminView, admin))
        Q_EMIT adminViewChanged();
}

QStringList ReportsPageModel::missingClips(int row, int reel) const
{
    QStringList names;
    // The indexes come from the page, so each is checked before use; the row check must come first
    // because the reel check reads that row.
    if (row < 0 || row >= items().size() || reel < 0 || reel >= at(row).reels.size())
        return names;
    for (const browser::ClipWithDetails &clip : at(row).reels.at(reel).missingClips())
        names.append(clip.name);
    return names;
}

void ReportsPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->go(QStringLiteral("/"));
}

} // namespace kestrane::reports
