/*
 * Keeps the bins grid in step with the current project and signed-in user. follow() runs once at
 * construction and again on project or user notifications; it settles which cubit serves and hands
 * over to readState(), which copies the cubit's state into the row model and the two notifying
 * properties. The cubit's own stateChanged also leads to readState(), so live updates and a change
 * of project take the same path.
 */
#include "features/bins/bins_page_model.h"

#include "features/browser/browser_models.h"
#include "state/change_notifier.h"
#include "state/set_if_changed.h"

#include <QUrl>

namespace kestrane::bins
{

BinListModel::BinListModel(QObject *parent)
    : RecordListModel<Bin>([](const Bin &b) { return b.id; },
          {
              { "id", [](const Bin &b) { return QVariant(b.id); } },
              { "name", [](const Bin &b) { return QVariant(b.name); } },
              { "thumbnailUrl", [](const Bin &b) { return QVariant(b.thumbnailUrl); } },
          },
          parent)
{
}

BinsPageModel::BinsPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_bins(new BinListModel(this))
{
    if (m_sources.projectChanges)
        connect(m_sources.projectChanges, &state::ChangeNotifier::changed, this,
            &BinsPageModel::follow);
    if (m_sources.userChanges)
        connect(
            m_sources.userChanges, &state::ChangeNotifier::changed, this, &BinsPageModel::follow);
    follow();
}

BinsPageModel::~BinsPageModel()
{
    if (m_cubit)
        m_cubit->close();
}

void BinsPageModel::follow()
{
    const projects::Project project
        = m_sources.project ? m_sources.project() : projects::Project::empty();
    const QString userId = m_sources.userId ? m_sources.userId() : QString();
    // Stored before the early return below, because openBin() builds its route from it.
    m_projectId = project.id;
    const double ratio = browser::cellAspectRatio(project, true);
    if (state::setIfChanged(m_aspectRatio, ratio))
        Q_EMIT aspectRatioChanged();
    const bool wanted = !project.id.isEmpty() && !userId.isEmpty() && m_sources.repository;
    // A notification that leaves both ids alone, such as a changed project name, keeps the running
    // cubit and its rows; the aspect ratio has been refreshed by then.
    if (m_cubit && wanted && m_cubit->projectId() == project.id && m_cubit->userId() == userId)
        return;
    if (m_cubit) {
        m_cubit->close();
        m_cubit.reset();
    }
    if (wanted) {
        m_cubit = std::make_unique<BinsCubit>(project.id, userId, *m_sources.repository);
        connect(m_cubit.get(), &state::CubitBase::stateChanged, this, &BinsPageModel::readState);
    }
    // Needed even without a cubit: it clears the previous project's rows.
    readState();
}

void BinsPageModel::readState()
{
    const BinsState state = m_cubit ? m_cubit->state() : BinsState::initial();
    State next = State::Initial;
    QString error;
    if (const auto *loaded = state.as<BinsState::Loaded>()) {
        next = State::Loaded;
        m_bins->setItems(loaded->bins);
    } else {
        m_bins->setItems({});
        if (state.is<BinsState::Empty>())
            next = State::Empty;
        else if (const auto *failed = state.as<BinsState::Failed>()) {
            next = State::Failed;
            error = failed->error;
        }
    }
    // The rows are already replaced here, so going from Loaded to Loaded updates the grid without
    // a stateChanged.
    if (next == m_state && error == m_error)
        return;
    m_state = next;
    m_error = error;
    Q_EMIT stateChanged();
}

void BinsPageModel::openBin(const QString &binId)
{
    if (!m_sources.navigator || m_projectId.isEmpty())
        return;
    // Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb".
    m_sources.navigator->go(QStringLiteral("/projects/")
        + QString::fromUtf8(QUrl::toPercentEncoding(m_projectId)) + QStringLiteral("/bins/")
        + QString::fromUtf8(QUrl::toPercentEncoding(binId)));
}

} // namespace kestrane::bins
