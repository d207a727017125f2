/*
 * Keeps the list of projects that carry a backup state in step with the current user and company.
 * Each change notice replaces the running subscription by one for the new pair of ids, and every
 * list that arrives is filtered and emitted as a loaded state. Closing cancels the subscription
 * and both connections before the base class is closed.
 */
#include "features/vellix/vellix_dashboard_cubit.h"

#include "features/vellix/vellix_state.h"

namespace kestrane::vellix
{

QString VellixDashboardState::toString() const
{
    if (const Loaded *l = as<Loaded>())
        return QStringLiteral("VellixDashboardState.loaded(projects: ") + listText(l->projects)
            + QLatin1Char(')');
    return QStringLiteral("VellixDashboardState.initial()");
}

VellixDashboardCubit::VellixDashboardCubit(change_notifiers::CurrentCompany &currentCompany,
    change_notifiers::CurrentUser &currentUser,
    std::unique_ptr<IVellixDashboardRepository> repository)
    : state::Cubit<VellixDashboardState>(VellixDashboardState::initial())
    , m_currentCompany(currentCompany)
    , m_currentUser(currentUser)
    , m_repository(std::move(repository))
{
    // Run by hand once, because the connections below report later changes only.
    onUserOrCompany();
    m_userConnection = connect(&m_currentUser, &state::ChangeNotifier::changed, this,
        &VellixDashboardCubit::onUserOrCompany);
    m_companyConnection = connect(&m_currentCompany, &state::ChangeNotifier::changed, this,
        &VellixDashboardCubit::onUserOrCompany);
}

VellixDashboardCubit::~VellixDashboardCubit()
{
    // Cut here because QObject would do it in its own destructor, after the members that the slot
    // uses are gone.
    disconnect(m_userConnection);
    disconnect(m_companyConnection);
}

// Without a user the subscription ends but the last state stays. With one, the state returns to
// initial before the new request, even if the ids are unchanged. An empty company id is passed on
// as it is.
void VellixDashboardCubit::onUserOrCompany()
{
    if (isClosed())
        return;
    const QString userId = m_currentUser.value().id;
    const QString companyId = m_currentCompany.value().id;
    if (userId.isEmpty()) {
        m_subscription.cancel();
        return;
    }
    emit(VellixDashboardState::initial());
    m_subscription.cancel();
    if (!m_repository)
        return;
    m_subscription = m_repository->projects(userId, companyId)
                         .listen([this](const QList<projects::Project> &list) {
                             QList<projects::Project> reported;
                             for (const projects::Project &p : list) {
                                 if (p.backupState)
                                     reported.append(p);
                             }
                             emit(VellixDashboardState::loaded(std::move(reported)));
                         });
}

void VellixDashboardCubit::close()
{
    if (isClosed())
        return;
    m_subscription.cancel();
    disconnect(m_userConnection);
    disconnect(m_companyConnection);
    state::Cubit<VellixDashboardState>::close();
}

} // namespace kestrane::vellix
