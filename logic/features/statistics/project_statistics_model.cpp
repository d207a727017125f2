/*
 * Loads the viewing statistics of the current project and turns them into texts and chart bars.
 * Construction, a project change and refresh() each start load(), a coroutine that checks the
 * administrator permission, follows the user list, brings the stored summary up to date and then
 * reads the clips once. Its results go into the members, and changed() tells the bound properties
 * to read them again. Loads may overlap: m_generation marks the latest one, and m_running counts
 * those not yet ended.
 */
#include "features/statistics/project_statistics_model.h"

#include "async/tasks.h"
#include "firebase/core/remote_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/size.h"

#include <QDate>

#include <cmath>

namespace kestrane::statistics
{
namespace
{

logging::Logger &projectStatisticsModelLog()
{
    return utils::logger(utils::kProjectStatisticsPageLogger);
}

// The day keys begin with the date, so "2023-04-12T00:00:00.000" gives "12 Apr"; a key that does
// not parse is shown as it is.
QString dayLabel(const QString &day)
{
    const QDate date = QDate::fromString(day.left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("d MMM")) : day;
}

} // namespace

QString userLabel(const QList<users::UserInfo> &users, const QString &userId)
{
    for (const users::UserInfo &user : users) {
        if (user.id != userId)
            continue;
        return user.lastName.isEmpty() ? user.firstName
                                       : user.firstName + QLatin1Char(' ') + user.lastName.left(1)
                + QLatin1Char('.');
    }
    return QString();
}

ProjectStatisticsModel::ProjectStatisticsModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.currentProject)
        m_projectConnection = connect(m_sources.currentProject, &state::ChangeNotifier::changed,
            this, &ProjectStatisticsModel::refresh);
    refresh();
}

ProjectStatisticsModel::~ProjectStatisticsModel()
{
    // The listener of followUsers() holds a bare this, so the subscription must end with the
    // model. A suspended load() finds out through its QPointer.
    disconnect(m_projectConnection);
    m_usersSubscription.cancel();
}

QString ProjectStatisticsModel::totalViewed() const
{
    return minutesText(m_totalViewed);
}

QString ProjectStatisticsModel::totalDuration() const
{
    return minutesText(m_totalDuration);
}

QString ProjectStatisticsModel::totalOnline() const
{
    return utils::Size(m_totalOnline).toString();
}

QString ProjectStatisticsModel::totalOriginal() const
{
    return utils::Size(m_totalOriginal).toString();
}

QVariantList ProjectStatisticsModel::dailyBars() const
{
    QVariantList bars;
    for (const DailyStat &d : m_daily)
        bars.append(QVariantMap { { QStringLiteral("label"), dayLabel(d.day) },
            { QStringLiteral("hours"), hoursOf(d.seconds) } });
    return bars;
}

QVariantList ProjectStatisticsModel::userBars() const
{
    QVariantList bars;
    // Names are looked up on each read, so bars change their labels when the user list arrives
    // after the load.
    for (const UserStat &u : m_perUser)
        bars.append(QVariantMap { { QStringLiteral("label"), userLabel(m_users, u.userId) },
            { QStringLiteral("hours"), hoursOf(u.seconds) } });
    return bars;
}

void ProjectStatisticsModel::refresh()
{
    async::startDetached(load());
}

void ProjectStatisticsModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->go(QStringLiteral("/"));
}

void ProjectStatisticsModel::followUsers(const QString &projectId)
{
    m_usersSubscription.cancel();
    if (!m_sources.database)
        return;
    m_usersSubscription = m_sources.database->users(projectId).listen(
        [this](const QList<users::UserInfo> &users) {
            m_users = users;
            Q_EMIT changed();
        });
}

QCoro::Task<void> ProjectStatisticsModel::load()
{
    // The model can be destroyed while this coroutine is suspended, so after a co_await no member
    // may be touched until self has been tested.
    const QPointer<ProjectStatisticsModel> self(this);
    if (!m_sources.currentProject)
        co_return;
    const projects::Project project = m_sources.currentProject->project();
    const bool admin = project.permissions.contains(users::Permission::admin);
    if (project.id.isEmpty() || !admin) {
        m_usersSubscription.cancel();
        m_adminView = admin;
        // Having no project is not an error, so it gets no text.
        m_errorText = project.id.isEmpty()
            ? QString()
            : QStringLiteral("Only the project's administrators see its statistics.");
        Q_EMIT changed();
        co_return;
    }
    const int generation = ++m_generation;
    m_projectId = project.id;
    m_adminView = true;
    m_errorText.clear();
    followUsers(m_projectId);
    ++m_running;
    m_busy = true;
    Q_EMIT changed();
    // These copies live in the coroutine frame; the shared pointer keeps the statistics repository
    // alive while the update runs, even if the model goes.
    const QString projectId = m_projectId;
    std::shared_ptr<IStatisticsRepository> statistics = m_sources.statistics;
    repositories::IClipsRepository *clipsRepository = m_sources.clips;
    QString failure;
    std::optional<ViewsCache> cache;
    QList<browser::ClipWithDetails> clips;
    try {
        if (statistics) {
            QCoro::Task<ViewsCache> updating = updateCache(*statistics, projectId);
            cache = co_await std::move(updating);
        }
        // The clips are not asked for when the model went during the update.
        if (clipsRepository && self) {
            QCoro::Task<QList<browser::ClipWithDetails>> first
                = async::firstValue(clipsRepository->clipsWithDetails(projectId));
            clips = co_await std::move(first);
        }
    } catch (const firebase::RemoteError &e) {
        failure = e.status() == firebase::RemoteStatus::Refused
            ? QStringLiteral("Reading the viewing statistics was refused.")
            : QStringLiteral("The viewing statistics could not be read: ") + e.message();
        projectStatisticsModelLog().severe(QStringLiteral("Failed to load the viewing statistics: ")
            + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        failure = QStringLiteral("The viewing statistics could not be read: ")
            + QString::fromUtf8(e.what());
        projectStatisticsModelLog().severe(QStringLiteral("Failed to load the viewing statistics: ")
            + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Counted down ahead of the generation test, or a superseded load would leave loading() true
    // for good.
    --m_running;
    // A later load (another project, a refresh) shows its own.
    if (generation != m_generation)
        co_return;
    m_busy = false;
    m_errorText = failure;
    // The summary can be there although reading the clips failed; the viewing figures are then
    // still replaced, next to the error text.
    if (cache) {
        m_daily = dailyStats(*cache);
        m_perUser = userStats(*cache);
        m_totalViewed = 0;
        for (const UserStat &u : m_perUser)
            m_totalViewed += u.seconds;
    }
    // After a failure the previous clip totals stay.
    if (failure.isEmpty()) {
        double duration = 0;
        m_totalOnline = 0;
        m_totalOriginal = 0;
        for (const browser::ClipWithDetails &clip : clips) {
            duration += clip.duration;
            m_totalOnline += clip.mp4Size;
            m_totalOriginal += clip.fileSize;
        }
        // Rounded once after summing: 3600.4 + 3899.3 = 7499.7 gives 7500 seconds, where rounding
        // each clip would give 7499.
        m_totalDuration = std::llround(duration);
    }
    Q_EMIT changed();
}

} // namespace kestrane::statistics
