#pragma once
// The face of the viewing statistics of the current project: the four totals, the bars of the
// viewing hours per day and per user, the progress line while loading, and a refused or failed
// read. The page is for the project's administrators (only they read the viewing records).

#include "change_notifiers/current_project.h"
#include "features/navigation/navigator.h"
#include "features/statistics/statistics_repository.h"
#include "features/users/user_info.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "utils/qml/screen_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::statistics
{

// "Anna K." of a member; empty for somebody who is not among the users.
QString userLabel(const QList<users::UserInfo> &users, const QString &userId);

class ProjectStatisticsModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool adminView READ adminView NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString totalViewed READ totalViewed NOTIFY changed)
    Q_PROPERTY(QString totalDuration READ totalDuration NOTIFY changed)
    Q_PROPERTY(QString totalOnline READ totalOnline NOTIFY changed)
    Q_PROPERTY(QString totalOriginal READ totalOriginal NOTIFY changed)
    // Maps {"label", "hours"}, one per bar.
    Q_PROPERTY(QVariantList dailyBars READ dailyBars NOTIFY changed)
    Q_PROPERTY(QVariantList userBars READ userBars NOTIFY changed)

public:
    struct Sources {
        QPointer<change_notifiers::CurrentProject> currentProject;
        repositories::IDatabaseRepository *database = nullptr;
        repositories::IClipsRepository *clips = nullptr;
        std::shared_ptr<IStatisticsRepository> statistics;
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit ProjectStatisticsModel(Sources sources, QObject *parent = nullptr);
    ~ProjectStatisticsModel() override;

    bool busy() const { return m_busy; }
    bool adminView() const { return m_adminView; }
    const QString &errorText() const { return m_errorText; }
    QString totalViewed() const;
    QString totalDuration() const;
    QString totalOnline() const;
    QString totalOriginal() const;
    QVariantList dailyBars() const;
    QVariantList userBars() const;
    qint64 totalViewedSeconds() const { return m_totalViewed; }
    // The seconds per viewer, the largest first.
    const QList<UserStat> &perUser() const { return m_perUser; }

    // Loads again: reads the records that came since the summary.
    Q_INVOKABLE void refresh();
    // Back to the home page.
    Q_INVOKABLE void close();

    // Completes when the latest load has ended (for tests).
    bool loading() const { return m_running > 0; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load();
    void followUsers(const QString &projectId);

    Sources m_sources;
    QString m_projectId;
    bool m_busy = false;
    bool m_adminView = false;
    QString m_errorText;
    QList<users::UserInfo> m_users;
    QList<DailyStat> m_daily;
    QList<UserStat> m_perUser;
    qint64 m_totalViewed = 0;
    qint64 m_totalDuration = 0;
    qint64 m_totalOnline = 0;
    qint64 m_totalOriginal = 0;
    int m_running = 0;
    int m_generation = 0;
    async::Subscription m_usersSubscription;
    QMetaObject::Connection m_projectConnection;
};

} // namespace kestrane::statistics
