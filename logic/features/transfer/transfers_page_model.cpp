/*
 * Feeds the transfers screen from three optional sources. A state change of the cubit runs
 * onState(), which fills the two list models and then sets the phase, while a change of the
 * current project is passed on as changed() and a change of the figures as figuresChanged(). The
 * getters compute their values from the sources at each read, so only the phase and the rows are
 * kept here. A switch flipped on the screen goes the other way, to the cubit, and shows up in the
 * rows when the cubit gives a new state.
 */
#include "features/transfer/transfers_page_model.h"

#include "async/tasks.h"
#include "state/set_if_changed.h"
#include "utils/short_duration.h"

#include <cmath>

namespace kestrane::transfer
{

QString overviewTitle(const TransferOverview &overview)
{
    return utils::textOf(overview.rootDirectory) + QStringLiteral(" - ")
        + QString::number(overview.completedCount) + QLatin1Char('/')
        + QString::number(overview.fileCount);
}

QString machineProgressText(const TransferMachine &machine)
{
    if (!machine.enabled())
        return QString();
    return QString::number(machine.percentDone().value_or(0.0), 'f', 1) + QStringLiteral(" %");
}

QString uploadStatsText(const TransferFigures &figures)
{
    const UploadQueueInfo queue = figures.uploadQueue();
    return utils::shortDuration(figures.timeRemaining()) + QStringLiteral(" | ")
        + figures.totalSpeed() + QLatin1Char('\n')
        + QStringLiteral("Stills: %1, Graded: %2, Log: %3, Proxy: %4")
              .arg(queue.stills.size())
              .arg(queue.graded.size())
              .arg(queue.log.size())
              .arg(queue.proxy.size());
}

int machineColumns(double width)
{
    // Rounding up makes 500 the widest a column gets: a width of 1000 gives 2 columns and 1001
    // gives 3. A width of 0, as before the first layout, would give 0 columns, which the lower
    // bound lifts to 1.
    return std::max(1, int(std::ceil(width / 500.0)));
}

int overviewColumns(double width)
{
    return std::max(1, int(std::ceil(width / 190.0)));
}

TransferMachineListModel::TransferMachineListModel(QObject *parent)
    : utils::RecordListModel<TransferMachine>(
        [](const TransferMachine &m) { return m.documentId(); },
        { { "machineName", [](const TransferMachine &m) { return QVariant(m.machineName()); } },
            { "userName", [](const TransferMachine &m) { return QVariant(m.userName()); } },
            { "switchedOn", [](const TransferMachine &m) { return QVariant(m.enabled()); } },
            { "progressText",
                [](const TransferMachine &m) { return QVariant(machineProgressText(m)); } } },
        parent)
{
}

TransferOverviewListModel::TransferOverviewListModel(QObject *parent)
    : utils::RecordListModel<TransferOverview>(
        [](const TransferOverview &o) { return o.rootDirectory.value_or(QString()); },
        { { "title", [](const TransferOverview &o) { return QVariant(overviewTitle(o)); } },
            { "complete",
                [](const TransferOverview &o) {
                    // Without the first test a day with no files would count as complete, because
                    // 0 equals 0.
                    return QVariant(o.completedCount > 0 && o.completedCount == o.fileCount);
                } } },
        parent)
{
}

TransfersPageModel::TransfersPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.cubit)
        connect(m_sources.cubit, &state::CubitBase::stateChanged, this, [this] { onState(); });
    if (m_sources.currentProject)
        connect(m_sources.currentProject, &state::ChangeNotifier::changed, this,
            &TransfersPageModel::changed);
    if (m_sources.figures)
        connect(m_sources.figures, &state::ChangeNotifier::changed, this,
            &TransfersPageModel::figuresChanged);
    // The cubit may already hold a state when the model is built, and no signal would come for it,
    // so it is read once by hand.
    onState();
}

TransfersPageModel::~TransfersPageModel() = default;

bool TransfersPageModel::admin() const
{
    return m_sources.currentProject
        && m_sources.currentProject->project().permissions.contains(users::Permission::admin);
}

double TransfersPageModel::aspectRatio() const
{
    const double ratio = m_sources.currentProject ? m_sources.currentProject->project().aspectRatio
                                                  : projects::kDefaultAspectRatio;
    // Rounded to two decimals, so 1.7777 becomes 1.78. Zero, a negative number and NaN all fail
    // the comparison and give the unrounded 16:9.
    return ratio > 0 ? std::round(ratio * 100.0) / 100.0 : 16.0 / 9.0;
}

QString TransfersPageModel::uploadStats() const
{
    return uploadStatsText(m_sources.figures ? *m_sources.figures : m_noFigures);
}

// Loading leaves the rows as they are, so a reload does not empty the lists; states other than
// Loading and Loaded clear them. Without a cubit the phase stays Initial.
void TransfersPageModel::onState()
{
    Phase phase = Phase::Initial;
    if (m_sources.cubit) {
        const TransfersState &state = m_sources.cubit->state();
        if (state.is<TransfersState::Loading>()) {
            phase = Phase::Loading;
        } else if (const auto *loaded = state.as<TransfersState::Loaded>()) {
            phase = Phase::Loaded;
            // The rows are set before the phase, so whoever reacts to changed() and reads Loaded
            // finds them in place.
            m_machines.setItems(loaded->machines);
            m_overviews.setItems(loaded->overviews);
        } else {
            m_machines.setItems({});
            m_overviews.setItems({});
        }
    }
    // A second Loaded state with different rows emits nothing here, since the phase is the same;
    // views have to follow the list models for that.
    if (state::setIfChanged(m_phase, phase))
        Q_EMIT changed();
}

void TransfersPageModel::setMachineEnabled(int row, bool enabled)
{
    // The row comes from QML and may be out of date after the list has shrunk, so it is checked
    // before at() uses it. With two machines, -1 and 2 are ignored.
    if (!m_sources.cubit || row < 0 || row >= m_machines.rowCount())
        return;
    async::startDetached(m_sources.cubit->enableMachine(m_machines.at(row), enabled));
}

void TransfersPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

} // namespace kestrane::transfer
