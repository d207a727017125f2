#pragma once
// The transfers of the current project: its transfer machines, its proxy files and how far this
// machine has received each shooting day. Follows the current project while the signed-in user
// holds its permission "transfers" (and clears when the permission goes), registers this machine
// as one of its transfer machines, and lets an administrator switch a machine on, which lists
// every proxy of the project for it.

#include "async/subscription.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/transfer/transfers_repository.h"
#include "features/transfer/transfers_state.h"
#include "state/cubit.h"

#include <QCoroTask>
#include <QMetaObject>

#include <functional>
#include <vector>

namespace kestrane::transfer
{

struct TransfersCubitOptions {
    bool isMacOS = true; // the desktop build; elsewhere nothing is registered nor received
    std::function<QString()> machineId; // empty: this machine's hardware identity
    std::function<QString()> hostName; // empty: the system's
    QString appVersion; // empty: the version compiled into the program
};

// "Studio-Mac.local" is "Studio Mac".
QString machineNameOf(const QString &hostName);

class TransfersCubit : public state::Cubit<TransfersState>
{
    Q_OBJECT
public:
    using Options = TransfersCubitOptions;

    TransfersCubit(change_notifiers::CurrentProject &currentProject,
        change_notifiers::CurrentUser &currentUser, ITransfersRepository &transfers,
        Options options = {});
    ~TransfersCubit() override;

    // Switches the machine on or off in the followed project; switching on lists for it every
    // proxy of the project that it has not completed.
    QCoro::Task<void> enableMachine(TransferMachine machine, bool enabled);

    const QString &projectId() const { return m_projectId; }
    void close() override;

private:
    void onProject();
    void getTransfers();
    void requestAccess();
    void cancelSubscriptions();
    void emitLoaded();
    QString machineId() const;

    change_notifiers::CurrentProject &m_currentProject;
    change_notifiers::CurrentUser &m_currentUser;
    ITransfersRepository &m_transfers;
    Options m_options;
    QString m_projectId;
    QList<TransferMachine> m_machines;
    QList<TransferFile> m_files;
    QList<TransferFile> m_machineFiles;
    QList<TransferOverview> m_overviews;
    std::vector<async::Subscription> m_subscriptions;
    QMetaObject::Connection m_projectConnection;
};

} // namespace kestrane::transfer
