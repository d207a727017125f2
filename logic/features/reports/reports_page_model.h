#pragma once
// The face of the daily reports: one row per shooting day with its reels, the summary lines, and
// whether the signed-in user sees the administrator's view (dimmed incomplete days and reels, the
// list of the clips that wait for their proxy video).

#include "change_notifiers/current_project.h"
#include "features/navigation/navigator.h"
#include "features/reports/reports_cubit.h"
#include "utils/qml/keyed_list_model.h"
#include "utils/qml/screen_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::reports
{

// The running time of a number of seconds, rounded to whole milliseconds, in the short form
// ("1h, 2min, 5s"; "0s" under one second).
QString durationText(double seconds);

class ReportsPageModel : public utils::RecordListModel<Report>
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool adminView READ adminView NOTIFY adminViewChanged)

public:
    struct Sources {
        QPointer<ReportsCubit> cubit;
        QPointer<change_notifiers::CurrentProject> currentProject;
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit ReportsPageModel(Sources sources, QObject *parent = nullptr);
    ~ReportsPageModel() override;

    // The state is initial: the progress line shows.
    bool loading() const { return m_loading; }
    // The current project's permissions hold "admin".
    bool adminView() const { return m_adminView; }

    // The names of the clips of a day's reel that have no proxy video yet.
    Q_INVOKABLE QStringList missingClips(int row, int reel) const;
    // Back to the home page.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void loadingChanged();
    void adminViewChanged();

private:
    void onState();
    void onProject();

    Sources m_sources;
    bool m_loading = true;
    bool m_adminView = false;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_projectConnection;
};

} // namespace kestrane::reports
