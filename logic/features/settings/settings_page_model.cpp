/*
 * Stands between the settings page and its sources: values are read from the current project, the
 * user and the cubit's state whenever the page asks, and edits go out as writes that are not
 * awaited. No copy of those values is kept here, so an edit appears once its source reports it,
 * and the reports of all three sources leave as one changed signal. A source may be absent: its
 * values are then empty and its edits do nothing. The migration is the one path with several
 * steps, clearing the machine lock and then offering an undo.
 */
#include "features/settings/settings_page_model.h"

#include "async/tasks.h"
#include "generated/l10n/l10n.h"
#include "utils/qml/dialog_bridge.h"
#include "utils/text_form.h"

#include <QLocale>

namespace kestrane::settings
{
namespace
{

using users::Permission;

const QString kEmptyField = QStringLiteral("Field can not be empty");

} // namespace

const QString SettingsPageModel::kRelinkRefused = QStringLiteral(
    "Another machine has claimed the project meanwhile: the former machine was not linked again");

// The order of the appends is the order of the result. Administrator and transfers are judged
// separately: transfers alone gives downloader, version, user, and an administrator without it
// gets no downloader. With neither, version and user remain.
QStringList visibleSettingsSections(const QList<Permission> &permissions)
{
    const bool admin = permissions.contains(Permission::admin);
    const bool transfers = permissions.contains(Permission::transfers);
    QStringList sections;
    if (admin)
        sections << QStringLiteral("currentProject") << QStringLiteral("project")
                 << QStringLiteral("metadata") << QStringLiteral("security")
                 << QStringLiteral("app") << QStringLiteral("uploader");
    if (transfers)
        sections << QStringLiteral("downloader");
    sections << QStringLiteral("version");
    if (admin)
        sections << QStringLiteral("myAccounts");
    sections << QStringLiteral("user");
    return sections;
}

// Reads with the C locale, so the decimal sign is a point whatever the system's language. " 2.39 "
// gives 2.39; "abc" fails to parse, and "0" parses but is not a valid ratio.
std::optional<double> parseAspectRatio(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !SettingsCubit::validAspectRatio(value))
        return std::nullopt;
    return value;
}

SettingsPageModel::SettingsPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    m_qmlDialog = utils::lendOwnBridge<QmlFolderDialog>(m_sources.folderDialog, this);
    // The signal does not say what changed, so the page has to read its values again after each
    // one.
    if (m_sources.cubit)
        connect(m_sources.cubit, &state::CubitBase::stateChanged, this, &SettingsPageModel::changed);
    if (m_sources.currentProject)
        connect(m_sources.currentProject, &state::ChangeNotifier::changed, this,
            &SettingsPageModel::changed);
    if (m_sources.currentUser)
        connect(m_sources.currentUser, &state::ChangeNotifier::changed, this,
            &SettingsPageModel::changed);
}

// migrateProject holds its own reference to this flag and looks at it after its wait, when the
// object may be gone.
SettingsPageModel::~SettingsPageModel()
{
    *m_alive = false;
}

projects::Project SettingsPageModel::project() const
{
    return m_sources.currentProject ? m_sources.currentProject->project()
                                    : projects::Project::empty();
}

users::UserInfo SettingsPageModel::user() const
{
    return m_sources.currentUser ? m_sources.currentUser->value() : users::UserInfo();
}

// Null without a cubit and also until the cubit has loaded, so callers check it before reading a
// field.
const SettingsState::Loaded *SettingsPageModel::state() const
{
    return m_sources.cubit ? m_sources.cubit->state().as<SettingsState::Loaded>() : nullptr;
}

authentication::ScaffoldMessenger &SettingsPageModel::messenger() const
{
    return m_sources.messenger ? *m_sources.messenger : authentication::rootScaffoldMessengerKey();
}

bool SettingsPageModel::loaded() const
{
    return state() != nullptr;
}

QStringList SettingsPageModel::sections() const
{
    return visibleSettingsSections(project().permissions);
}

QString SettingsPageModel::activeUsers() const
{
    return l10n::S::current()->settings_active_users(int(project().users.size()));
}

QString SettingsPageModel::aspectRatioText() const
{
    return utils::doubleText(project().aspectRatio);
}

// Three fixed decimals with a point, so 2.39 is offered as "2.390", a form that parseAspectRatio
// reads back in any system language.
QString SettingsPageModel::aspectRatioEditText() const
{
    return QString::number(project().aspectRatio, 'f', 3);
}

QString SettingsPageModel::metadataSource() const
{
    return linkedToSilverstack() ? QStringLiteral("Silverstack") : QStringLiteral("ALE");
}

QString SettingsPageModel::uploadRootFolder() const
{
    return state() ? state()->uploadRootFolder : QString();
}

QString SettingsPageModel::downloadRootFolder() const
{
    return state() ? state()->downloadRootFolder : QString();
}

QString SettingsPageModel::uploadFolderProblem() const
{
    return state() ? state()->uploadFolderProblem : QString();
}

QString SettingsPageModel::downloadFolderProblem() const
{
    return state() ? state()->downloadFolderProblem : QString();
}

bool SettingsPageModel::betaEnabled() const
{
    return state() && state()->betaEnabled;
}

QString SettingsPageModel::identity() const
{
    const users::UserInfo u = user();
    return u.firstName + QLatin1Char(' ') + u.lastName + QStringLiteral(" <") + u.email
        + QLatin1Char('>');
}

void SettingsPageModel::saveName(const QString &name)
{
    if (m_sources.cubit)
        m_sources.cubit->saveProjectName(project(), name);
}

void SettingsPageModel::saveClient(const QString &client)
{
    if (m_sources.cubit)
        m_sources.cubit->saveProjectClient(project(), client);
}

// True means that the text is a valid ratio, not that it is stored: the write is only started, and
// without a cubit there is none. False lets the page keep the field open.
bool SettingsPageModel::saveAspectRatio(const QString &text)
{
    const std::optional<double> value = parseAspectRatio(text);
    if (!value)
        return false;
    if (m_sources.cubit)
        m_sources.cubit->saveProjectAspectRatio(project(), *value);
    return true;
}

void SettingsPageModel::setWatermark(bool value)
{
    if (m_sources.cubit)
        m_sources.cubit->saveWatermark(project(), value);
}

void SettingsPageModel::setMfaRequired(bool value)
{
    if (m_sources.cubit)
        m_sources.cubit->saveMfaRequired(project(), value);
}

void SettingsPageModel::chooseUploadFolder()
{
    chooseFolder(&SettingsCubit::setUploadRootFolder);
}

void SettingsPageModel::chooseDownloadFolder()
{
    chooseFolder(&SettingsCubit::setDownloadRootFolder);
}

// The two choosers differ only in the cubit method that they pass. The task holds the dialog by
// shared ownership and does not use this object, so the page may close while the dialog is open.
void SettingsPageModel::chooseFolder(
    QCoro::Task<void> (SettingsCubit::*setFolder)(IFolderDialog &))
{
    if (!m_sources.cubit)
        return;
    std::shared_ptr<IFolderDialog> dialog = m_sources.folderDialog;
    QPointer<SettingsCubit> cubit = m_sources.cubit;
    async::startDetached([cubit, dialog, setFolder]() -> QCoro::Task<void> {
        // The cubit is not owned here, so the guarded pointer is checked before the call.
        if (cubit)
            co_await ((*cubit).*setFolder)(*dialog);
    });
}

void SettingsPageModel::setBetaEnabled(bool value)
{
    if (m_sources.cubit)
        async::startDetached(m_sources.cubit->setBetaEnabled(value));
}

void SettingsPageModel::openMetadataHelp()
{
    if (m_sources.launchUrl)
        m_sources.launchUrl(help::httpsUrl(help::webSiteHost(), QStringLiteral("/docs/metadata")));
}

void SettingsPageModel::close()
{
    if (m_sources.close)
        m_sources.close();
}

void SettingsPageModel::migrate()
{
    async::startDetached(migrateProject());
}

// Clears the project's machine lock and then offers an undo for five seconds. The undo writes the
// former lock back only while the project is still unclaimed.
QCoro::Task<void> SettingsPageModel::migrateProject()
{
    // Copied before the wait, as the current project may change or lose its lock while the write
    // runs.
    const projects::Project shown = project();
    if (!m_sources.projects || shown.id.isEmpty())
        co_return;
    const std::optional<QString> former = shown.silverstackLockToUuid;
    const std::shared_ptr<bool> alive = m_alive;
    co_await m_sources.projects->setSilverstackLockUuid(std::nullopt, shown.id);
    // The object may have been destroyed during the wait, so this comes before its members are
    // used again. Without a former lock there is nothing to put back, and no undo is offered.
    if (!*alive || !former)
        co_return;
    authentication::ScaffoldMessenger *notices = &messenger();
    std::shared_ptr<ISettingsDocuments> documents = m_sources.documents;
    // The restoring write may end after the messenger is gone; the guarded pointer is then null
    // and the notice is left out.
    QPointer<authentication::ScaffoldMessenger> guarded = notices;
    const QString projectId = shown.id;
    const QString uuid = *former;
    notices->showSnackBar(
        l10n::S::current()->migrateSilvermetadata_source_silverstack_unlinked_message(),
        std::chrono::seconds(5), l10n::S::current()->snackbar_undo_action(),
        [documents, guarded, projectId, uuid] {
            if (!documents)
                return;
            // The undo works on copied values and not on this object, so it still works after the
            // page has closed.
            async::startDetached([documents, guarded, projectId, uuid]() -> QCoro::Task<void> {
                const bool restored = co_await documents->restoreSilverstackLock(projectId, uuid);
                // False means that the project is held by another machine's lock, or that its
                // document no longer exists.
                if (!restored && guarded)
                    guarded->showSnackBar(kRelinkRefused, std::chrono::seconds(4));
            });
        });
}

QString SettingsPageModel::nameFieldError(const QString &text)
{
    return text.isEmpty() ? kEmptyField : QString();
}

// Merges into the signed-in user's own record, leaving its other fields as they are. Before a user
// is known the id is empty and would name no record, so nothing is written.
void SettingsPageModel::mergeUser(const QVariantMap &fields)
{
    const QString uid = user().id;
    if (!m_sources.userDocuments || uid.isEmpty())
        return;
    async::startDetached(m_sources.userDocuments->mergeUserDocument(uid, fields));
}

// Both names go out in one merge, so the record never holds a new first name with an old last
// name. If either is empty, neither is written.
void SettingsPageModel::saveIdentity(const QString &firstName, const QString &lastName)
{
    if (!nameFieldError(firstName).isEmpty() || !nameFieldError(lastName).isEmpty())
        return;
    mergeUser({ { QStringLiteral("firstName"), firstName },
        { QStringLiteral("lastName"), lastName } });
}

void SettingsPageModel::setNewsletter(bool value)
{
    mergeUser({ { QStringLiteral("newsletter"), value } });
}

void SettingsPageModel::setCrashReports(bool value)
{
    mergeUser({ { QStringLiteral("crashReports"), value } });
}

void SettingsPageModel::setAnalytics(bool value)
{
    mergeUser({ { QStringLiteral("analytics"), value } });
}

} // namespace kestrane::settings
