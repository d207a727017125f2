/*
 * Holds the state of the settings page: folders, folder problems, company and beta flag, which
 * emitLoaded() publishes together as one Loaded state. startUp() fills the members from the local
 * settings; after that, company changes and the setters lead to new states. Project fields take
 * another path: the save methods send one field to the cloud through merge() and leave this
 * object's state alone. The object may be destroyed while a coroutine waits, so a coroutine that
 * uses members afterwards keeps a copy of m_alive and tests it first.
 */
#include "features/settings/settings_cubit.h"

#include "async/clock_wait.h"
#include "async/tasks.h"
#include "channels/plugin_registry.h"
#include "features/authentication/refusal_notice.h"
#include "features/settings/root_folder_check.h"
#include "features/transfer/root_folder_check.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace kestrane::settings
{
namespace
{

using namespace std::chrono_literals;

logging::Logger &settingsCubitLog()
{
    return utils::logger(utils::kSettingsCubitLogger);
}

// The constructor stores this function, not its result, so the service is looked up at each use
// and one registered later is still found. Null when there is no registry.
std::shared_ptr<embedding::IUpdateService> pluginUpdateService()
{
    channels::PluginRegistry *registry = channels::PluginRegistry::current();
    return registry ? registry->lookup<embedding::IUpdateService>() : nullptr;
}

} // namespace

SettingsCubit::SettingsCubit(std::shared_ptr<transfer::IRootFolders> rootFolders,
    change_notifiers::CurrentCompany &currentCompany, ILocalSettingsRepository &localSettings,
    Environment environment)
    : state::Cubit<SettingsState>(SettingsState::initial())
    , m_rootFolders(std::move(rootFolders))
    , m_currentCompany(currentCompany)
    , m_localSettings(localSettings)
    , m_environment(std::move(environment))
{
    // Whatever the caller left empty gets its default here, so the methods below can call these
    // members without testing them.
    if (!m_environment.updates)
        m_environment.updates = &pluginUpdateService;
    if (!m_environment.documents)
        m_environment.documents = std::make_shared<SettingsDocuments>();
    if (!m_environment.prepareFolder)
        m_environment.prepareFolder = &prepareRootFolder;
    // Has to come last: startUp() begins to run within this call and may already use
    // prepareFolder.
    async::startDetached(startUp());
}

SettingsCubit::SettingsCubit(std::shared_ptr<transfer::IRootFolders> rootFolders,
    change_notifiers::CurrentCompany &currentCompany, ILocalSettingsRepository &localSettings)
    : SettingsCubit(std::move(rootFolders), currentCompany, localSettings, Environment {})
{
}

// Waiting coroutines share ownership of the flag, so they can still read it, now false, when this
// object is gone.
SettingsCubit::~SettingsCubit()
{
    *m_alive = false;
    QObject::disconnect(m_companyConnection);
}

async::Clock &SettingsCubit::clock() const
{
    return m_environment.clock ? *m_environment.clock : async::defaultClock();
}

QCoro::Task<void> SettingsCubit::startUp()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString upload = co_await m_localSettings.uploadRootFolder();
    const QString download = co_await m_localSettings.downloadRootFolder();
    if (!*alive)
        co_return;
    m_uploadRootFolder = upload;
    m_downloadRootFolder = download;
    // A problem does not stop the start: the folder is still shown, with the reason beside it in
    // the state.
    m_uploadProblem = m_environment.prepareFolder(upload);
    m_downloadProblem = m_environment.prepareFolder(download);
    for (const QString &problem : { m_uploadProblem, m_downloadProblem })
        if (!problem.isEmpty())
            settingsCubitLog().warning(problem);
    // Connected after the folders are set, so that a company change cannot publish a state with
    // empty paths.
    m_companyConnection = QObject::connect(
        &m_currentCompany, &state::ChangeNotifier::changed, this, [this] { emitLoaded(); });
    const bool beta = co_await m_localSettings.betaEnabled();
    if (!*alive)
        co_return;
    m_betaEnabled = beta;
    emitLoaded();
}

// Builds the whole state from the members each time, so a caller updates its member first and then
// calls this.
void SettingsCubit::emitLoaded()
{
    SettingsState::Loaded loaded;
    loaded.uploadRootFolder = m_uploadRootFolder;
    loaded.downloadRootFolder = m_downloadRootFolder;
    loaded.company = m_currentCompany.value();
    loaded.betaEnabled = m_betaEnabled;
    loaded.uploadFolderProblem = m_uploadProblem;
    loaded.downloadFolderProblem = m_downloadProblem;
    emit(SettingsState::loaded(std::move(loaded)));
}

QCoro::Task<void> SettingsCubit::setUploadRootFolder(IFolderDialog &dialog)
{
    co_await setRootFolder(dialog, true);
}

QCoro::Task<void> SettingsCubit::setDownloadRootFolder(IFolderDialog &dialog)
{
    co_await setRootFolder(dialog, false);
}

// The common path of both roots: ask, check, hand over, then publish. A refusal by the check or by
// the transfer manager ends up in one variable, and the end of the method reports it.
QCoro::Task<void> SettingsCubit::setRootFolder(IFolderDialog &dialog, bool upload)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Keeps the receiver of the folder alive through its own save, even when this object goes
    // meanwhile.
    std::shared_ptr<transfer::IRootFolders> folders = m_rootFolders;
    std::optional<QString> refusal;
    try {
        const std::optional<QString> chosen = co_await dialog.chooseFolder();
        // Cancelling changes nothing, so the text of an earlier refusal stays in the state.
        if (!chosen || !*alive)
            co_return;
        const QString problem = m_environment.prepareFolder(*chosen);
        if (!problem.isEmpty()) {
            refusal = problem;
        } else {
            if (folders) {
                if (upload)
                    co_await folders->setUploadRootFolder(*chosen);
                else
                    co_await folders->setDownloadRootFolder(*chosen);
            }
            // The folder has been handed over by now; what a destroyed object skips is the update
            // of its members and state.
            if (!*alive)
                co_return;
            (upload ? m_uploadRootFolder : m_downloadRootFolder) = *chosen;
            (upload ? m_uploadProblem : m_downloadProblem).clear();
            emitLoaded();
        }
    } catch (const transfer::RootFolderError &error) {
        // The two roots overlap: the transfer manager kept the folders it had.
        refusal = error.message();
    } catch (const std::logic_error &) {
        // A dialog or a transfer manager in no state to take the change: nothing happens.
    }
    if (!refusal || !*alive)
        co_return;
    // Said on the page; the folder in use stays.
    settingsCubitLog().warning(*refusal);
    (upload ? m_uploadProblem : m_downloadProblem) = *refusal;
    emitLoaded();
}

// The flag is saved first: when that throws, the member, the update channels and the published
// state stay as they were, and the caller gets the exception.
QCoro::Task<void> SettingsCubit::setBetaEnabled(bool enabled)
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await m_localSettings.setBetaEnabled(enabled);
    if (!*alive)
        co_return;
    m_betaEnabled = enabled;
    const std::shared_ptr<embedding::IUpdateService> updates = m_environment.updates();
    if (updates)
        updates->setAllowedChannels(
            enabled ? QStringList { QStringLiteral("beta") } : QStringList {});
    emitLoaded();
    async::Clock &waitOn = clock();
    // No member is used after this wait, which is why m_alive is not tested again; updates is a
    // shared pointer of the coroutine's own.
    co_await async::ClockWait(waitOn, 500ms);
    if (updates)
        updates->checkForUpdates();
}

// NaN and the infinities fail the first test, 0 and -1.5 the second; 1.78 passes.
bool SettingsCubit::validAspectRatio(double value)
{
    return std::isfinite(value) && value > 0;
}

void SettingsCubit::merge(
    const projects::Project &project, const QString &key, const QVariant &value)
{
    // A change that the cloud refuses (the administrator's right taken while the page was open)
    // is told; any other failure reaches the handler of uncaught errors.
    std::shared_ptr<ISettingsDocuments> documents = m_environment.documents;
    // Not awaited, so the save methods return before the outcome is known. The map holds a single
    // key: a new name sends "name" and no other field of the project.
    async::startDetached(
        authentication::tellIfRefused(documents->mergeProject(project.id, { { key, value } }),
            QStringLiteral("You are no longer an administrator of this project: the setting was "
                           "not saved.")));
}

// As with the other save methods, nothing is emitted here, and the project passed in keeps its old
// value.
void SettingsCubit::saveProjectName(const projects::Project &project, const QString &name)
{
    merge(project, QStringLiteral("name"), name);
}

void SettingsCubit::saveProjectClient(const projects::Project &project, const QString &client)
{
    merge(project, QStringLiteral("client"), client);
}

void SettingsCubit::saveProjectAspectRatio(const projects::Project &project, double aspectRatio)
{
    // Checked here as well as offered to callers, so that a value such as 0 or NaN is logged and
    // goes no further.
    if (!validAspectRatio(aspectRatio)) {
        settingsCubitLog().warning(
            QStringLiteral("Not saving the aspect ratio ") + QString::number(aspectRatio));
        return;
    }
    merge(project, QStringLiteral("aspectRatio"), aspectRatio);
}

void SettingsCubit::saveWatermark(const projects::Project &project, bool addWatermark)
{
    merge(project, QStringLiteral("addWatermark"), addWatermark);
}

void SettingsCubit::saveMfaRequired(const projects::Project &project, bool mfaRequired)
{
    merge(project, QStringLiteral("mfaRequired"), mfaRequired);
}

} // namespace kestrane::settings
