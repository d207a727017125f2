#pragma once
// The face of the transfers screen: the upload row from the transfer manager's figures, the
// project's transfer machines with their switches (for administrators) and the shooting days with
// how far this machine has received them.

#include "change_notifiers/current_project.h"
#include "features/navigation/navigator.h"
#include "features/transfer/transfer_figures.h"
#include "features/transfer/transfers_cubit.h"
#include "utils/qml/keyed_list_model.h"
#include "utils/qml/screen_model.h"

#include <QPointer>

#include <memory>

namespace kestrane::transfer
{

// "Day1 - 1/3"
QString overviewTitle(const TransferOverview &overview);
// "12.5 %" for an enabled machine (its percentDone, 0.0 without one), else empty.
QString machineProgressText(const TransferMachine &machine);
// "<time remaining> | <speed>\nStills: 1, Graded: 0, Log: 2, Proxy: 3"
QString uploadStatsText(const TransferFigures &figures);
// Columns of the machine grid (ceil(width / 500)) and of the shooting-day grid (ceil(width /
// 190)), at least 1.
int machineColumns(double width);
int overviewColumns(double width);

class TransferMachineListModel : public utils::RecordListModel<TransferMachine>
{
    Q_OBJECT
public:
    explicit TransferMachineListModel(QObject *parent = nullptr);
};

class TransferOverviewListModel : public utils::RecordListModel<TransferOverview>
{
    Q_OBJECT
public:
    explicit TransferOverviewListModel(QObject *parent = nullptr);
};

class TransfersPageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool admin READ admin NOTIFY changed)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(QString uploadStats READ uploadStats NOTIFY figuresChanged)
    Q_PROPERTY(QAbstractItemModel *machines READ machines CONSTANT)
    Q_PROPERTY(QAbstractItemModel *overviews READ overviews CONSTANT)

public:
    enum class Phase { Initial, Loading, Loaded };
    Q_ENUM(Phase)

    struct Sources {
        QPointer<TransfersCubit> cubit;
        QPointer<change_notifiers::CurrentProject> currentProject;
        QPointer<TransferFigures> figures; // none: zero figures
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit TransfersPageModel(Sources sources, QObject *parent = nullptr);
    ~TransfersPageModel() override;

    Phase phase() const { return m_phase; }
    bool admin() const;
    double aspectRatio() const;
    QString uploadStats() const;
    QAbstractItemModel *machines() { return &m_machines; }
    QAbstractItemModel *overviews() { return &m_overviews; }
    const TransferMachineListModel &machineList() const { return m_machines; }
    const TransferOverviewListModel &overviewList() const { return m_overviews; }

    // The switch of the machine in that row.
    Q_INVOKABLE void setMachineEnabled(int row, bool enabled);
    Q_INVOKABLE int machineColumnsFor(double width) const { return machineColumns(width); }
    Q_INVOKABLE int overviewColumnsFor(double width) const { return overviewColumns(width); }
    // Back to the home page.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();
    void figuresChanged();

private:
    void onState();

    Sources m_sources;
    TransferFigures m_noFigures;
    Phase m_phase = Phase::Initial;
    TransferMachineListModel m_machines;
    TransferOverviewListModel m_overviews;
};

} // namespace kestrane::transfer
