#pragma once
// The face of the settings page: which sections the signed-in user sees in the current project,
// the values of its entries (the project's fields, this machine's folders and beta switch, the
// user's account), the editors' writes, the folder choosers, and the migration of a Silverstack
// project to another machine with its undo.
//
// Every write acts on the project that CurrentProject holds at that moment, which is the project
// the page shows: the page follows every change of it.

#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/help/url_launcher.h"
#include "features/onboarding/consent_document.h"
#include "features/settings/folder_dialog.h"
#include "features/settings/settings_cubit.h"
#include "repositories/projects_repository.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::settings
{

// The sections of the list, in order, that a member with these permissions sees: "currentProject"
// (heading), "project", "metadata", "security", "app" (heading), "uploader", "downloader",
// "version", "myAccounts" (heading), "user".
QStringList visibleSettingsSections(const QList<users::Permission> &permissions);

// The aspect ratio as the editor reads it: a finite number greater than 0, else none.
std::optional<double> parseAspectRatio(const QString &text);

class SettingsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screens make the screen models")
    // False until the settings' state holder has read this machine's settings.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QStringList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString projectId READ projectId NOTIFY changed)
    Q_PROPERTY(QString projectName READ projectName NOTIFY changed)
    Q_PROPERTY(QString projectClient READ projectClient NOTIFY changed)
    Q_PROPERTY(QString activeUsers READ activeUsers NOTIFY changed)
    // "1.77778" on the entry, "1.778" in the editor.
    Q_PROPERTY(QString aspectRatioText READ aspectRatioText NOTIFY changed)
    Q_PROPERTY(QString aspectRatioEditText READ aspectRatioEditText NOTIFY changed)
    Q_PROPERTY(bool linkedToSilverstack READ linkedToSilverstack NOTIFY changed)
    Q_PROPERTY(QString metadataSource READ metadataSource NOTIFY changed)
    Q_PROPERTY(QString silverstackProjectId READ silverstackProjectId NOTIFY changed)
    Q_PROPERTY(QString silverstackLockToUuid READ silverstackLockToUuid NOTIFY changed)
    Q_PROPERTY(bool addWatermark READ addWatermark NOTIFY changed)
    Q_PROPERTY(bool mfaRequired READ mfaRequired NOTIFY changed)
    Q_PROPERTY(QString uploadRootFolder READ uploadRootFolder NOTIFY changed)
    Q_PROPERTY(QString downloadRootFolder READ downloadRootFolder NOTIFY changed)
    Q_PROPERTY(QString uploadFolderProblem READ uploadFolderProblem NOTIFY changed)
    Q_PROPERTY(QString downloadFolderProblem READ downloadFolderProblem NOTIFY changed)
    Q_PROPERTY(bool betaEnabled READ betaEnabled NOTIFY changed)
    Q_PROPERTY(QString identity READ identity NOTIFY changed)
    Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
    Q_PROPERTY(QString lastName READ lastName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool mfaEnabled READ mfaEnabled NOTIFY changed)
    Q_PROPERTY(bool newsletter READ newsletter NOTIFY changed)
    Q_PROPERTY(bool crashReports READ crashReports NOTIFY changed)
    Q_PROPERTY(bool analytics READ analytics NOTIFY changed)
    // The dialog the page's FolderDialog answers (null when the test gave another).
    Q_PROPERTY(kestrane::settings::QmlFolderDialog *folderDialog READ folderDialog CONSTANT)

public:
    struct Sources {
        QPointer<SettingsCubit> cubit;
        QPointer<change_notifiers::CurrentProject> currentProject;
        QPointer<change_notifiers::CurrentUser> currentUser;
        repositories::IProjectsRepository *projects = nullptr;
        std::shared_ptr<ISettingsDocuments> documents; // the lock written back
        std::shared_ptr<onboarding::IUserDocumentWriter> userDocuments;
        QPointer<authentication::ScaffoldMessenger> messenger; // null: the root messenger
        help::UrlLauncher launchUrl;
        // The folder chooser; none: a QmlFolderDialog of the model's own for the page.
        std::shared_ptr<IFolderDialog> folderDialog;
        // The app bar's back button: to the home page.
        std::function<void()> close;
    };

    explicit SettingsPageModel(Sources sources, QObject *parent = nullptr);
    ~SettingsPageModel() override;

    bool loaded() const;
    QStringList sections() const;
    QString projectId() const { return project().id; }
    QString projectName() const { return project().name; }
    QString projectClient() const { return project().client; }
    QString activeUsers() const;
    QString aspectRatioText() const;
    QString aspectRatioEditText() const;
    bool linkedToSilverstack() const { return project().silverstackProjectId.has_value(); }
    QString metadataSource() const;
    QString silverstackProjectId() const { return project().silverstackProjectId.value_or(QString()); }
    QString silverstackLockToUuid() const { return project().silverstackLockToUuid.value_or(QString()); }
    bool addWatermark() const { return project().addWatermark; }
    bool mfaRequired() const { return project().mfaRequired; }
    QString uploadRootFolder() const;
    QString downloadRootFolder() const;
    QString uploadFolderProblem() const;
    QString downloadFolderProblem() const;
    bool betaEnabled() const;
    QString identity() const;
    QString firstName() const { return user().firstName; }
    QString lastName() const { return user().lastName; }
    QString email() const { return user().email; }
    bool mfaEnabled() const { return user().mfaEnabled; }
    bool newsletter() const { return user().newsletter.value_or(false); }
    bool crashReports() const { return user().crashReports.value_or(false); }
    bool analytics() const { return user().analytics.value_or(false); }
    QmlFolderDialog *folderDialog() const { return m_qmlDialog; }

    // The editors' submits, written as typed (the aspect ratio only when it is a finite number
    // greater than 0: false, and nothing written, otherwise).
    Q_INVOKABLE void saveName(const QString &name);
    Q_INVOKABLE void saveClient(const QString &client);
    Q_INVOKABLE bool saveAspectRatio(const QString &text);
    Q_INVOKABLE void setWatermark(bool value);
    Q_INVOKABLE void setMfaRequired(bool value);
    Q_INVOKABLE void chooseUploadFolder();
    Q_INVOKABLE void chooseDownloadFolder();
    Q_INVOKABLE void setBetaEnabled(bool value);
    // The help button of the ALE row.
    Q_INVOKABLE void openMetadataHelp();
    Q_INVOKABLE void close();
    // The confirmed migration: unlinks the machine, then the notice with its undo.
    Q_INVOKABLE void migrate();
    QCoro::Task<void> migrateProject();

    // The account: both names in one merge (after the form's check), the consent switches.
    Q_INVOKABLE static QString nameFieldError(const QString &text);
    Q_INVOKABLE void saveIdentity(const QString &firstName, const QString &lastName);
    Q_INVOKABLE void setNewsletter(bool value);
    Q_INVOKABLE void setCrashReports(bool value);
    Q_INVOKABLE void setAnalytics(bool value);

    static const QString kRelinkRefused;

Q_SIGNALS:
    void changed();

private:
    projects::Project project() const;
    users::UserInfo user() const;
    const SettingsState::Loaded *state() const;
    void mergeUser(const QVariantMap &fields);
    authentication::ScaffoldMessenger &messenger() const;
    // Asks the folder dialog and hands the answer to the state holder's setter (started here).
    void chooseFolder(QCoro::Task<void> (SettingsCubit::*setFolder)(IFolderDialog &));

    Sources m_sources;
    QmlFolderDialog *m_qmlDialog = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::settings
