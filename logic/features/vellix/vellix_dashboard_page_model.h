#pragma once
// The face of the backup dashboard: one entry per project with a backup state (a list model), the
// progress bar while the state holder loads, and the link of a project with missing files to its
// missing-files page. The ages ("2h, 7min") follow the clock: every 10 seconds the rows' texts
// are written anew.

#include "async/clock.h"
#include "features/navigation/navigator.h"
#include "features/vellix/vellix_dashboard_cubit.h"
#include "utils/qml/screen_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace kestrane::vellix
{

// The age of a moment: whole weeks, days, hours and minutes that are not 0, as "1w, 1d, 3min";
// "0min" below a minute and for a moment after now.
QString ageText(std::chrono::microseconds age);
// The first character in upper case, the rest unchanged.
QString inCaps(const QString &text);
// "Master", "Lto", ...: the type's name in lower case with the first letter in upper case.
QString backupTypeText(BackupType type);
// Whether the destination reported after the check less its type's allowance (none: zero).
bool isFresh(const BackupDestination &destination, const BackupStateModel &state);

class VellixDashboardPageModel : public QAbstractListModel
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    enum Role {
        ProjectIdRole = Qt::UserRole + 1,
        NameRole,
        MissingRole, // bs.missingFiles is not 0: the warning badge
        LastCheckRole, // "Last check: 2h, 7min ago\n"
        SummaryRole, // "7 files, 10.2 GB"
        DetailRole, // "5 files do not match the backup configuration" / "All files on ..."
        LinkedRole, // a chevron and a link to the missing files
        // Maps {"fresh": bool, "type": "Master", "contact": "Last contact: ... ago\n@ Set\n"}.
        DestinationsRole,
    };
    Q_ENUM(Role)

    struct Sources {
        QPointer<VellixDashboardCubit> cubit;
        std::shared_ptr<navigation::INavigator> navigator;
        async::Clock *clock = nullptr; // none: the default clock
    };

    explicit VellixDashboardPageModel(Sources sources, QObject *parent = nullptr);
    ~VellixDashboardPageModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    // The missing-files page of the row's project (only for a project with missing files).
    Q_INVOKABLE void openMissingFiles(int row);
    // Back to the home page.
    Q_INVOKABLE void close();

    static constexpr std::chrono::seconds kRedrawInterval { 10 };

Q_SIGNALS:
    void loadingChanged();

private:
    void onState();
    async::Clock &clock() const;

    Sources m_sources;
    bool m_loading = true;
    QList<projects::Project> m_projects;
    QMetaObject::Connection m_stateConnection;
    async::TimerHandle m_redraw;
};

} // namespace kestrane::vellix
