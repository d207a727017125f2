/*
 * Decides which files of the current project lack backups. Each joined pair of destinations and
 * files goes through combineBackups, which resolves backup ids to the destinations that count at
 * that moment, and evaluateBackups, which sorts the result and picks the good or bad state. The
 * cubit stores the lists and then emits the state. Ages are measured only on a delivery, so a
 * report that expires in between shows up with the next one.
 */
#include "features/vellix/vellix_cubit.h"

#include <QSet>

#include <algorithm>

namespace kestrane::vellix
{

bool isAgentFile(const QString &name)
{
    // Matching is case-sensitive and starts at the very beginning of the name: "quorvane.toml.bak"
    // matches, "logs/rsync_log-1" does not.
    for (const char *start : { "file_list-", "rsync_log-", "quorvane.toml", "fseventsd-" }) {
        if (name.startsWith(QLatin1String(start)))
            return true;
    }
    return name.endsWith(QLatin1String(".mhl")) || name.endsWith(QLatin1String(".pfncopy"));
}

bool destinationCounts(const BackupDestination &destination, const utils::DateTime &now)
{
    if (!destination.enabled())
        return false;
    // An age of exactly kReportValidity no longer counts. A report dated after now has a negative
    // age and does count.
    const qint64 age
        = now.microsecondsSinceEpoch() - destination.lastReport().microsecondsSinceEpoch();
    return age < std::chrono::duration_cast<std::chrono::microseconds>(kReportValidity).count();
}

BackupCheck combineBackups(const QList<BackupDestination> &destinations,
    const QList<FileInfo> &files, const utils::DateTime &now)
{
    BackupCheck check;
    // The destinations are left out as well, so evaluateBackups gives the good state with an empty
    // destination list.
    if (files.isEmpty())
        return check;
    check.destinations = destinations;
    for (const FileInfo &file : files) {
        if (isAgentFile(file.name()))
            continue;
        QList<BackupDestination> kept;
        QSet<QString> seen;
        for (const QString &id : file.backupIds()) {
            // A destination listed twice is one copy.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const auto found = std::find_if(destinations.cbegin(), destinations.cend(),
                [&id](const BackupDestination &d) { return d.id() == id; });
            // Unknown, disabled and outdated destinations drop out silently. The ids [a, a, b, x],
            // with a fresh, b disabled and x unknown, leave [a], which is one backup.
            if (found != destinations.cend() && destinationCounts(*found, now))
                kept.append(*found);
        }
        // The new record keeps the full list of reported ids; only its destinations are narrowed.
        check.files.append(file.withBackupDestinations(std::move(kept)));
    }
    return check;
}

VellixState evaluateBackups(const BackupCheck &check)
{
    QList<BackupDestination> destinations = check.destinations;
    // Names compare by character code, so "Z" sorts before "a", and equal names keep their
    // incoming order.
    std::stable_sort(destinations.begin(), destinations.end(),
        [](const BackupDestination &a, const BackupDestination &b) { return a.name() < b.name(); });
    QList<FileInfo> lacking;
    for (const FileInfo &file : check.files) {
        if (file.backupDestinations().size() < kMinimalBackups)
            lacking.append(file);
    }
    // Also holds when every file was skipped as an agent file.
    if (lacking.isEmpty())
        return VellixState::good(std::move(destinations));
    std::stable_sort(lacking.begin(), lacking.end(),
        [](const FileInfo &a, const FileInfo &b) { return a.name() < b.name(); });
    return VellixState::bad(std::move(destinations), std::move(lacking));
}

VellixCubit::VellixCubit(change_notifiers::CurrentProject &currentProject,
    std::unique_ptr<IVellixRepository> repository, async::Clock *clock)
    : state::Cubit<VellixState>(VellixState::initial())
    , m_project(currentProject)
    , m_repository(std::move(repository))
    , m_clock(clock)
{
    // Comes last because the callback uses the repository and the clock.
    m_project.start(this, [this] { checkBackups(); });
}

VellixCubit::~VellixCubit() = default;

void VellixCubit::checkBackups()
{
    // Cancelling is done when cancel() returns: the lists of the former project deliver nothing
    // from here on.
    m_subscription.cancel();
    // Without a repository the present state stays, with no subscription running.
    if (!m_repository)
        return;
    m_subscription
        = async::combineLatest([](const QList<BackupDestination> &d,
                                   const QList<FileInfo> &f) { return std::make_pair(d, f); },
            m_repository->destinations(projectId()), m_repository->files(projectId()))
              .listen([this](const std::pair<QList<BackupDestination>, QList<FileInfo>> &lists) {
                  // Read on each delivery, not once at subscribing, so that a long-lived
                  // subscription judges ages by the current time.
                  async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
                  const utils::DateTime now = utils::DateTime::fromMicrosecondsSinceEpoch(
                      clock.now().time_since_epoch().count(), true);
                  const BackupCheck check = combineBackups(lists.first, lists.second, now);
                  VellixState next = evaluateBackups(check);
                  // The stored destinations come from the state and so are sorted. They are set
                  // before emit(), which takes the state away and may wake listeners that read
                  // them.
                  if (const auto *g = next.as<VellixState::Good>())
                      m_destinations = g->destinations;
                  else if (const auto *b = next.as<VellixState::Bad>())
                      m_destinations = b->destinations;
                  m_files = check.files;
                  emit(std::move(next));
              });
}

void VellixCubit::close()
{
    if (isClosed())
        return;
    // Both sources stop before the base class closes, so no late delivery emits on a closed cubit.
    m_subscription.cancel();
    m_project.stop();
    state::Cubit<VellixState>::close();
}

} // namespace kestrane::vellix
