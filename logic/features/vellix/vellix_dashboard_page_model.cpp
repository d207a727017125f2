/*
 * Presents the dashboard cubit's projects as list rows with ready-made texts and opens pages for
 * them. State changes from the cubit go through onState, which updates the rows and the loading
 * flag, while data() builds each text on request from the stored project and the clock. As ages
 * grow without any state change, a periodic timer announces the roles that show them. Navigation
 * goes through the navigator in the sources, and nothing happens when there is none.
 */
#include "features/vellix/vellix_dashboard_page_model.h"

#include "state/set_if_changed.h"
#include "utils/size.h"

namespace kestrane::vellix
{

// Cuts the age down to whole minutes and lists the parts that aren't zero. For 14,585 minutes:
// 14,585 / 10,080 = 1 week, 10 days % 7 = 3, 243 hours % 24 = 3 and 5 minutes remain, giving "1w,
// 3d, 3h, 5min". An age under a minute, or a moment still to come, gives "0min".
QString ageText(std::chrono::microseconds age)
{
    using namespace std::chrono;
    const qint64 minutesTotal = age.count() <= 0 ? 0 : duration_cast<minutes>(age).count();
    const qint64 weeks = minutesTotal / (7 * 24 * 60);
    const qint64 days = minutesTotal / (24 * 60) % 7;
    const qint64 hours = minutesTotal / 60 % 24;
    const qint64 mins = minutesTotal % 60;
    QStringList parts;
    if (weeks > 0)
        parts.append(QString::number(weeks) + QLatin1Char('w'));
    if (days > 0)
        parts.append(QString::number(days) + QLatin1Char('d'));
    if (hours > 0)
        parts.append(QString::number(hours) + QLatin1Char('h'));
    if (mins > 0)
        parts.append(QString::number(mins) + QStringLiteral("min"));
    return parts.isEmpty() ? QStringLiteral("0min") : parts.join(QStringLiteral(", "));
}

// Raises the first character and leaves the rest alone, which is why backupTypeText lowers the
// whole name first.
QString inCaps(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString backupTypeText(BackupType type)
{
    return inCaps(backupTypeName(type).toLower());
}

// Measured against the time of the last check, not the current time, so the answer doesn't change
// as the clock runs. A type without an entry has no allowance, and its report must then be later
// than the check. A report exactly on the limit is not fresh.
bool isFresh(const BackupDestination &destination, const BackupStateModel &state)
{
    const auto allowance = state.backupConfig.validTimeDeltas.value(destination.backupType(), {});
    return destination.lastReport().microsecondsSinceEpoch()
        > state.lastChecked.microsecondsSinceEpoch() - allowance.count();
}

VellixDashboardPageModel::VellixDashboardPageModel(Sources sources, QObject *parent)
    : QAbstractListModel(parent)
    , m_sources(std::move(sources))
{
    if (VellixDashboardCubit *cubit = m_sources.cubit) {
        m_stateConnection = connect(
            cubit, &state::CubitBase::stateChanged, this, &VellixDashboardPageModel::onState);
        // Takes over the state that the cubit already has; the signal tells of later changes only.
        onState();
    }
    // Redraws the two roles whose texts contain an age. The empty list is skipped because it has
    // no first or last row to name.
    m_redraw = clock().periodic(kRedrawInterval, [this] {
        if (!m_projects.isEmpty())
            Q_EMIT dataChanged(
                index(0), index(int(m_projects.size()) - 1), { LastCheckRole, DestinationsRole });
    });
}

VellixDashboardPageModel::~VellixDashboardPageModel()
{
    // The timer's callback uses this model, so it must not fire once the model is being destroyed.
    m_redraw.cancel();
    disconnect(m_stateConnection);
}

async::Clock &VellixDashboardPageModel::clock() const
{
    return m_sources.clock ? *m_sources.clock : async::defaultClock();
}

// When the new list has the same ids in the same order, the rows are updated in place, so a view
// needn't rebuild them; otherwise the model is reset. While the cubit is in its initial state the
// old rows stay and just the loading flag changes.
void VellixDashboardPageModel::onState()
{
    VellixDashboardCubit *cubit = m_sources.cubit;
    if (!cubit)
        return;
    const auto *loaded = cubit->state().as<VellixDashboardState::Loaded>();
    const bool loading = loaded == nullptr;
    if (loaded) {
        const QList<projects::Project> &next = loaded->projects;
        bool sameRows = next.size() == m_projects.size();
        for (qsizetype i = 0; sameRows && i < next.size(); ++i)
            sameRows = next.at(i).id == m_projects.at(i).id;
        if (sameRows) {
            m_projects = next;
            if (!m_projects.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_projects.size()) - 1));
        } else {
            beginResetModel();
            m_projects = next;
            endResetModel();
        }
    }
    // Comes after the rows are stored, so a receiver of loadingChanged already finds the new list.
    if (state::setIfChanged(m_loading, loading))
        Q_EMIT loadingChanged();
}

int VellixDashboardPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant VellixDashboardPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_projects.size())
        return {};
    const projects::Project &p = m_projects.at(index.row());
    if (!p.backupState)
        return {};
    const BackupStateModel &bs = *p.backupState;
    const qint64 now = clock().now().time_since_epoch().count();
    const auto age = [now](const utils::DateTime &moment) {
        return ageText(std::chrono::microseconds(now - moment.microsecondsSinceEpoch()));
    };
    switch (role) {
    case ProjectIdRole:
        return p.id;
    case NameRole:
        return p.name;
    case MissingRole:
        return bs.missingFiles != 0;
    case LastCheckRole:
        return QStringLiteral("Last check: ") + age(bs.lastChecked) + QStringLiteral(" ago\n");
    case SummaryRole:
        return QString::number(bs.totalFiles) + QStringLiteral(" files, ")
            + utils::Size(bs.totalBytes).toString();
    case DetailRole:
        if (bs.missingFiles != 0)
            return QString::number(bs.missingFiles)
                + QStringLiteral(" files do not match the backup configuration");
        return QStringLiteral("All files on at least ")
            + QString::number(bs.backupConfig.minimalBackupCount)
            + QStringLiteral(" backups in at least ")
            + QString::number(bs.backupConfig.minimalLocationCount) + QStringLiteral(" locations");
    case LinkedRole:
        // The same condition as in openMissingFiles, so a row offers the link just when that
        // method would accept its project.
        return bs.missingFiles > 0;
    case DestinationsRole: {
        QVariantList list;
        for (const BackupDestination &d : bs.backupDestinations) {
            // A destination without a location and a location without a name both end up as
            // "Unknown location".
            const std::optional<QString> location
                = d.lastLocation() ? d.lastLocation()->name() : std::nullopt;
            list.append(QVariantMap { { QStringLiteral("fresh"), isFresh(d, bs) },
                { QStringLiteral("type"), backupTypeText(d.backupType()) },
                { QStringLiteral("contact"),
                    QStringLiteral("Last contact: ") + age(d.lastReport())
                        + QStringLiteral(" ago\n@ ")
                        + location.value_or(QStringLiteral("Unknown location"))
                        + QLatin1Char('\n') } });
        }
        return list;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> VellixDashboardPageModel::roleNames() const
{
    return { { ProjectIdRole, "projectId" }, { NameRole, "name" }, { MissingRole, "missing" },
        { LastCheckRole, "lastCheck" }, { SummaryRole, "summary" }, { DetailRole, "detail" },
        { LinkedRole, "linked" }, { DestinationsRole, "destinations" } };
}

// Checks the row again because it comes from the caller and may no longer exist after the list has
// changed.
void VellixDashboardPageModel::openMissingFiles(int row)
{
    if (row < 0 || row >= m_projects.size() || !m_sources.navigator)
        return;
    const projects::Project &p = m_projects.at(row);
    if (!p.backupState || p.backupState->missingFiles <= 0)
        return;
    m_sources.navigator->go(QStringLiteral("/VELLIX/") + p.id + QStringLiteral("/missingFiles"));
}

// Leaves the page by going to the home route; the cubit and the timer are not touched here.
void VellixDashboardPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

} // namespace kestrane::vellix
