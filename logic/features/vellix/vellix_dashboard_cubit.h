#pragma once
// The backup state of the projects of the signed-in user and of their company.

#include "change_notifiers/current_company.h"
#include "change_notifiers/current_user.h"
#include "features/projects/project.h"
#include "features/vellix/vellix_dashboard_repository.h"
#include "state/closed_state.h"
#include "state/cubit.h"

#include <QList>
#include <QMetaObject>

#include <memory>
#include <variant>

namespace kestrane::vellix
{

struct VellixDashboardState : state::ClosedState<VellixDashboardState> {
    using Initial = state::Initial;
    struct Loaded {
        QList<projects::Project> projects; // those with a backup state, in the list's order
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loaded>;
    Variant value;

    static VellixDashboardState initial() { return { {}, Initial {} }; }
    static VellixDashboardState loaded(QList<projects::Project> projects)
    {
        return { {}, Loaded { std::move(projects) } };
    }

    // "VellixDashboardState.initial()", "VellixDashboardState.loaded(projects: [...])".
    QString toString() const;
    bool operator==(const VellixDashboardState &) const = default;
};

class VellixDashboardCubit : public state::Cubit<VellixDashboardState>
{
    Q_OBJECT
public:
    // Follows user and company at once and on every change notice of either.
    VellixDashboardCubit(change_notifiers::CurrentCompany &currentCompany,
        change_notifiers::CurrentUser &currentUser,
        std::unique_ptr<IVellixDashboardRepository> repository);
    ~VellixDashboardCubit() override;

    bool subscribed() const { return m_subscription.isActive(); }

    // Ends the subscription and stops following user and company.
    void close() override;

private:
    void onUserOrCompany();

    change_notifiers::CurrentCompany &m_currentCompany;
    change_notifiers::CurrentUser &m_currentUser;
    std::unique_ptr<IVellixDashboardRepository> m_repository;
    async::Subscription m_subscription;
    QMetaObject::Connection m_userConnection;
    QMetaObject::Connection m_companyConnection;
};

} // namespace kestrane::vellix
