#pragma once
// View settings per user and device, with the project chosen last on this device.

#include "async/stream.h"
#include "change_notifiers/current_project.h"
#include "features/settings/user_settings_data.h"
#include "firebase/auth/firebase_auth.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"
#include "state/change_notifier.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrane::settings
{

// Who is signed in, as the authentication client reports it.
struct UserIdentity {
    // The authentication client's: its sign-ins and sign-outs (authStateChanges), its signed-in
    // user, this machine's hardware UUID as the device id, and the given demo account's uid.
    static UserIdentity of(firebase::FirebaseAuth &auth, QString demoUserId);

    // Every sign-in (the uid) and sign-out (none).
    async::Stream<std::optional<QString>> userChanges;
    // The signed-in uid now; empty when nobody is signed in.
    std::function<QString()> currentUserId;
    // This device's id (the machine's hardware UUID).
    std::function<QString()> deviceId;
    // The demo account's uid, whose changes are not saved.
    QString demoUserId;
};

class UserSettings : public state::ChangeNotifier
{
    Q_OBJECT
public:
    // Follows the default authentication client, with the demo account of the settings.
    UserSettings(change_notifiers::CurrentProject &currentProject,
        repositories::IProjectsRepository &projects, repositories::IDatabaseRepository &database);
    UserSettings(change_notifiers::CurrentProject &currentProject,
        repositories::IProjectsRepository &projects, repositories::IDatabaseRepository &database,
        UserIdentity identity);
    ~UserSettings() override;

    bool showUncircled() const { return m_data.showUncircled; }
    bool metadataOpen() const { return m_data.metadataOpen; }
    bool commentsOpen() const { return m_data.commentsOpen; }
    bool showTimecode() const { return m_data.showTimecode; }
    bool zoomedIn() const { return m_data.zoomedIn; }
    bool showReadJobs() const { return m_data.showReadJobs; }
    // Each stores the value at once, then writes it and notifies once written.
    void setShowUncircled(bool value) { setSwitch(&UserSettingsData::showUncircled, value); }
    void setMetadataOpen(bool value) { setSwitch(&UserSettingsData::metadataOpen, value); }
    void setCommentsOpen(bool value) { setSwitch(&UserSettingsData::commentsOpen, value); }
    void setShowTimecode(bool value) { setSwitch(&UserSettingsData::showTimecode, value); }
    void setZoomedIn(bool value) { setSwitch(&UserSettingsData::zoomedIn, value); }
    void setShowReadJobs(bool value) { setSwitch(&UserSettingsData::showReadJobs, value); }

    void addSearchHistoryEntry(const QString &query);
    const QStringList &searchHistory() const { return m_searchHistory; }

    // Stops following the signed-in user; the current project is still followed.
    void close();

private:
    // Loading on a change of user.
    QCoro::Task<void> onUser(std::optional<QString> uid);
    void onProjectChanged();
    QCoro::Task<QString> lastProjectId(QString uid);
    QCoro::Task<void> replaceInvalidProject();
    QCoro::Task<void> setDbEntry(QString key, QVariant value);
    void startSetDbEntry(const QString &key, const QVariant &value);
    // Sets one of the boolean switches and stores it under its key.
    void setSwitch(bool UserSettingsData::*field, bool value);

    change_notifiers::CurrentProject &m_currentProject;
    repositories::IProjectsRepository &m_projects;
    repositories::IDatabaseRepository &m_database;
    UserIdentity m_identity;
    UserSettingsData m_data;
    QStringList m_searchHistory;
    QString m_lastProjectId;
    async::Subscription m_authSubscription;
};

} // namespace kestrane::settings
