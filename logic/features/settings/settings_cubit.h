#pragma once
// The machine's and the project's settings: the upload and download root folders and the beta
// switch of this machine (with the user's company, for the page), and the single-field writes of
// the project's settings.
//
// The root folders change through transfer::IRootFolders (the transfer manager, which restarts
// its transfers; or, without one, the local settings alone). Every timer runs on the given clock.

#include "async/clock.h"
#include "change_notifiers/current_company.h"
#include "embedding/platform_services.h"
#include "features/projects/project.h"
#include "features/settings/folder_dialog.h"
#include "features/settings/local_settings_repository.h"
#include "features/settings/settings_documents.h"
#include "features/settings/settings_state.h"
#include "features/transfer/root_folders.h"
#include "state/cubit.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace kestrane::settings
{

class SettingsCubit : public state::Cubit<SettingsState>
{
    Q_OBJECT
public:
    struct Environment {
        // The update service that a plugin offers, or none (then it is not called).
        std::function<std::shared_ptr<embedding::IUpdateService>()> updates;
        // Where the fields of the project go (none: the application's document store).
        std::shared_ptr<ISettingsDocuments> documents;
        // Made owner-only when missing, refused when unsafe: the reason, or empty.
        std::function<QString(const QString &)> prepareFolder;
        async::Clock *clock = nullptr; // none: the default clock
    };

    // Starts in initial; the start-up runs at once and is not awaited.
    SettingsCubit(std::shared_ptr<transfer::IRootFolders> rootFolders,
        change_notifiers::CurrentCompany &currentCompany, ILocalSettingsRepository &localSettings,
        Environment environment);
    // With the application's update service, document store and clock.
    SettingsCubit(std::shared_ptr<transfer::IRootFolders> rootFolders,
        change_notifiers::CurrentCompany &currentCompany, ILocalSettingsRepository &localSettings);
    ~SettingsCubit() override;

    // Loaded with the folders, the company that CurrentCompany holds now and the beta flag.
    void emitLoaded();

    // Lets the person choose a folder and applies it; a cancelled choice changes nothing.
    QCoro::Task<void> setUploadRootFolder(IFolderDialog &dialog);
    QCoro::Task<void> setDownloadRootFolder(IFolderDialog &dialog);
    // Stores the flag, sets the update channels, shows it, and checks for updates 500 ms later.
    QCoro::Task<void> setBetaEnabled(bool enabled);

    // Single-field merges into "projects/<id>", started and not awaited.
    void saveProjectName(const projects::Project &project, const QString &name);
    void saveProjectClient(const projects::Project &project, const QString &client);
    // Only a finite number greater than 0 is written (the player divides by it).
    void saveProjectAspectRatio(const projects::Project &project, double aspectRatio);
    void saveWatermark(const projects::Project &project, bool addWatermark);
    void saveMfaRequired(const projects::Project &project, bool mfaRequired);

    static bool validAspectRatio(double value);

private:
    QCoro::Task<void> startUp();
    QCoro::Task<void> setRootFolder(IFolderDialog &dialog, bool upload);
    void merge(const projects::Project &project, const QString &key, const QVariant &value);
    async::Clock &clock() const;

    std::shared_ptr<transfer::IRootFolders> m_rootFolders;
    change_notifiers::CurrentCompany &m_currentCompany;
    ILocalSettingsRepository &m_localSettings;
    Environment m_environment;
    QString m_uploadRootFolder;
    QString m_downloadRootFolder;
    QString m_uploadProblem;
    QString m_downloadProblem;
    bool m_betaEnabled = false;
    QMetaObject::Connection m_companyConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::settings
