#include "features/reports/reports_cubit.h"

#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/natural_order.h"

#include <QHash>

#include <algorithm>

namespace kestrane::reports
{
namespace
{

logging::Logger &reportsCubitLog()
{
    return utils::logger(utils::kReportsCubitLogger);
}

// The group of key: its place in groups, which keep the order of their first member, and in
// places; a group that make() starts is added at the end when there is none yet.
template <typename Group, typename Make>
Group &groupOf(
    QList<Group> &groups, QHash<QString, qsizetype> &places, const QString &key, Make make)
{
    auto found = places.constFind(key);
    if (found != places.cend())
        return groups[*found];
    places.insert(key, groups.size());
    groups.append(make());
    return groups.last();
}

} // namespace

QString extractDay(const QString &libraryPath)
{
    const qsizetype first = libraryPath.indexOf(QLatin1Char('/'));
    if (first < 0) {
        reportsCubitLog().info(QStringLiteral("Could not extract day out of \"") + libraryPath
            + QLatin1Char('"'));
        return QStringLiteral("---");
    }
    const qsizetype second = libraryPath.indexOf(QLatin1Char('/'), first + 1);
    return libraryPath.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

QList<Report> groupReports(const QList<browser::ClipWithDetails> &clips)
{
    const auto source = std::make_shared<const QList<browser::ClipWithDetails>>(clips);
    QList<Reel> reels;
    QHash<QString, qsizetype> reelOf;
    for (qsizetype position = 0; position < source->size(); ++position) {
        const browser::ClipWithDetails &clip = source->at(position);
        Reel &reel = groupOf(reels, reelOf, clip.reelName, [&] {
            Reel first;
            first.name = clip.reelName;
            first.day = extractDay(clip.libraryPath);
            first.date = clip.date;
            first.clips.source = source;
            return first;
        });
        reel.clips.positions.append(position);
        reel.duration += clip.duration;
        reel.fileSize += clip.fileSize;
        reel.online += clip.h264.isEmpty() ? 0 : 1;
    }
    std::stable_sort(reels.begin(), reels.end(),
        [](const Reel &a, const Reel &b) { return utils::naturalLess(a.name, b.name); });

    QList<Report> reports;
    QHash<QString, qsizetype> reportOf;
    for (Reel &reel : reels) {
        Report &report = groupOf(reports, reportOf, reel.day, [&] {
            Report first;
            first.title = reel.day;
            first.date = reel.date;
            first.clips.source = source;
            return first;
        });
        report.clips.positions.append(reel.clips.positions);
        report.duration += reel.duration;
        report.fileSize += reel.fileSize;
        report.online += reel.online;
        report.reels.append(std::move(reel));
    }
    // Latest date first, by UTF-16 code units; days of one date keep their reel order.
    std::stable_sort(reports.begin(), reports.end(),
        [](const Report &a, const Report &b) { return b.date < a.date; });
    return reports;
}

ReportsCubit::ReportsCubit(
    repositories::IClipsRepository &clips, change_notifiers::CurrentProject &currentProject)
    : state::Cubit<ReportsState>(ReportsState::initial())
    , m_clips(clips)
    , m_currentProject(currentProject)
{
    onProject();
    m_projectConnection = connect(
        &m_currentProject, &state::ChangeNotifier::changed, this, &ReportsCubit::onProject);
}

ReportsCubit::~ReportsCubit()
{
    disconnect(m_projectConnection);
}

void ReportsCubit::onProject()
{
    if (isClosed())
        return;
    const QString id = m_currentProject.project().id;
    m_subscription.cancel();
    // No project (signed out, or the choice cleared): nothing is followed and nothing of the
    // former project stays on screen.
    if (id.isEmpty()) {
        m_projectId.clear();
        emit(ReportsState::initial());
        return;
    }
    m_projectId = id;
    // Every change of the project's record reads its clips anew.
    m_subscription = m_clips.clipsWithDetails(m_projectId).listen(
        [this](const QList<browser::ClipWithDetails> &clips) { onClips(clips); });
}

void ReportsCubit::onClips(const QList<browser::ClipWithDetails> &clips)
{
    emit(ReportsState::loaded(groupReports(clips)));
}

void ReportsCubit::close()
{
    if (isClosed())
        return;
    m_subscription.cancel();
    disconnect(m_projectConnection);
    state::Cubit<ReportsState>::close();
}

} // namespace kestrane::reports
