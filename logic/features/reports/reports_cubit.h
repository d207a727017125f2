#pragma once
// Daily reports of the current project: follows the project's full clip records and groups them
// into reels and shooting days.

#include "change_notifiers/current_project.h"
#include "features/reports/reports_state.h"
#include "repositories/clips_repository.h"
#include "state/cubit.h"

#include <QMetaObject>

namespace kestrane::reports
{

// The day of a library path: its second "/"-separated part ("Library/Day 3/A001/" and
// "/Day 3/A001/x.mov" give "Day 3"); "---" for a path without "/" (logged).
QString extractDay(const QString &libraryPath);
// The reels (by name, in natural order) grouped into one report per day, latest date first.
QList<Report> groupReports(const QList<browser::ClipWithDetails> &clips);

class ReportsCubit : public state::Cubit<ReportsState>
{
    Q_OBJECT
public:
    // Follows the current project at once and on each of its change notices.
    ReportsCubit(repositories::IClipsRepository &clips,
        change_notifiers::CurrentProject &currentProject);
    ~ReportsCubit() override;

    // The project followed; empty while none is.
    const QString &projectId() const { return m_projectId; }
    bool subscribed() const { return m_subscription.isActive(); }

    void close() override;

private:
    void onProject();
    void onClips(const QList<browser::ClipWithDetails> &clips);

    repositories::IClipsRepository &m_clips;
    change_notifiers::CurrentProject &m_currentProject;
    QString m_projectId;
    async::Subscription m_subscription;
    QMetaObject::Connection m_projectConnection;
};

} // namespace kestrane::reports
