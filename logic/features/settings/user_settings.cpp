/*
 * Keeps a user's view settings for this device in memory and in the database. A sign-in loads the
 * stored document or writes the defaults, chooses the current project and then notifies. Later
 * changes to a switch or to the current project go out as single keys through setDbEntry, which
 * notifies after the write. m_lastProjectId holds the project id that was last loaded, chosen or
 * stored, so that a project set by this class is not taken for a new choice of the user.
 */
#include "features/settings/user_settings.h"

#include "app/demo_account.h"
#include "async/tasks.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/system_uuid.h"

#include <memory>

namespace kestrane::settings
{
namespace
{

logging::Logger &userSettingsLog()
{
    return utils::logger(utils::kUserSettingsLogger);
}

QString text(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool
        ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
        : value.toString();
}

} // namespace

UserIdentity UserIdentity::of(firebase::FirebaseAuth &auth, QString demoUserId)
{
    UserIdentity identity;
    identity.userChanges = auth.authStateChanges().map(
        [](const std::optional<firebase::User> &user) -> std::optional<QString> {
            if (!user)
                return std::nullopt;
            return user->uid;
        });
    // The function keeps a reference to auth, so auth must outlive the identity and its copies.
    identity.currentUserId = [&auth] {
        const std::optional<firebase::User> user = auth.currentUser();
        return user ? user->uid : QString();
    };
    identity.deviceId = [] { return utils::getSystemUUID(); };
    identity.demoUserId = std::move(demoUserId);
    return identity;
}

UserSettings::UserSettings(change_notifiers::CurrentProject &currentProject,
    repositories::IProjectsRepository &projects, repositories::IDatabaseRepository &database)
    : UserSettings(currentProject, projects, database,
        UserIdentity::of(firebase::FirebaseAuth::instance(), app::demoAccount().userId))
{
}

UserSettings::UserSettings(change_notifiers::CurrentProject &currentProject,
    repositories::IProjectsRepository &projects, repositories::IDatabaseRepository &database,
    UserIdentity identity)
    : m_currentProject(currentProject)
    , m_projects(projects)
    , m_database(database)
    , m_identity(std::move(identity))
{
    // An identity may leave these functions unset. Calling an empty std::function throws, so each
    // gets a fallback: nobody signed in, and this machine's UUID.
    if (!m_identity.currentUserId)
        m_identity.currentUserId = [] { return QString(); };
    if (!m_identity.deviceId)
        m_identity.deviceId = [] { return utils::getSystemUUID(); };
    m_authSubscription = m_identity.userChanges.listen(
        [this](const std::optional<QString> &uid) { async::startDetached(onUser(uid)); });
    connect(
        &m_currentProject, &state::ChangeNotifier::changed, this, &UserSettings::onProjectChanged);
}

UserSettings::~UserSettings()
{
    m_authSubscription.cancel();
}

void UserSettings::close()
{
    m_authSubscription.cancel();
}

QCoro::Task<void> UserSettings::onUser(std::optional<QString> uid)
{
    // A sign-out keeps the switches, the search history and the current project as they are.
    if (!uid)
        co_return;
    const QString deviceId = m_identity.deviceId();
    auto read = m_database.getSettings(*uid, deviceId);
    const std::optional<UserSettingsData> stored = co_await std::move(read);
    QString projectId;
    // A stored document without a project id also falls back to the user's first project, but that
    // id then stays in memory: the document is written here only when none was stored.
    if (stored && stored->currentProjectId) {
        projectId = *stored->currentProjectId;
    } else {
        auto last = lastProjectId(*uid);
        projectId = co_await std::move(last);
    }
    // Set before the current project, so that onProjectChanged finds the two ids equal and does
    // not write the id back.
    m_lastProjectId = projectId;
    m_currentProject.setCurrentProjectId(projectId);
    if (!stored) {
        UserSettingsData defaults;
        defaults.currentProjectId = projectId;
        // This goes straight to setSettings and not through setDbEntry, so the demo account's
        // first defaults are stored too. If the write throws, m_data stays as it was and nobody is
        // notified.
        auto write = m_database.setSettings(*uid, deviceId, defaults);
        co_await std::move(write);
        m_data = defaults;
    } else {
        m_data = *stored;
        m_data.currentProjectId = projectId;
    }
    m_searchHistory.clear();
    notifyListeners();
}

// Waits for the first list of the user's projects and takes its first entry. An empty list, or a
// StreamClosedError, gives an empty id, meaning no project.
QCoro::Task<QString> UserSettings::lastProjectId(QString uid)
{
    QList<projects::Project> list;
    try {
        auto first = async::firstValue(m_projects.projectsOfUser(uid));
        list = co_await std::move(first);
    } catch (const async::StreamClosedError &) {
    }
    co_return list.isEmpty() ? QString() : list.first().id;
}

void UserSettings::onProjectChanged()
{
    const QString id = m_currentProject.currentProjectId();
    const QString projectId = m_currentProject.project().id;
    // With p2 loaded, choosing p1 differs from m_lastProjectId and is stored; a further signal for
    // p1 finds the ids equal and goes on to the placeholder check below.
    if (!id.isEmpty() && id != m_lastProjectId) {
        startSetDbEntry(QStringLiteral("currentProjectId"), id);
        m_lastProjectId = id;
        return;
    }
    if (projectId == QLatin1String(projects::kInvalidProjectId)) {
        userSettingsLog().info(QStringLiteral("Invalid project, trying to get another one"));
        async::startDetached(replaceInvalidProject());
    }
}

QCoro::Task<void> UserSettings::replaceInvalidProject()
{
    auto last = lastProjectId(m_identity.currentUserId());
    const QString next = co_await std::move(last);
    // The same order as in onUser, so the id is written once, by the call below. That write also
    // happens for an empty id, which clears the unreadable project from the settings of a user who
    // has no other.
    m_lastProjectId = next;
    m_currentProject.setCurrentProjectId(next);
    auto store = setDbEntry(QStringLiteral("currentProjectId"), next);
    co_await std::move(store);
}

void UserSettings::startSetDbEntry(const QString &key, const QVariant &value)
{
    async::startDetached(setDbEntry(key, value));
}

// Takes key and value by value, because the coroutine still needs them after the caller's
// arguments are gone.
QCoro::Task<void> UserSettings::setDbEntry(QString key, QVariant value)
{
    const QString uid = m_identity.currentUserId();
    // Without the test for an empty demoUserId, a signed-out user, whose uid is empty too, would
    // count as the demo account.
    if (!m_identity.demoUserId.isEmpty() && uid == m_identity.demoUserId) {
        userSettingsLog().info(QStringLiteral("Not saving ") + key + QStringLiteral(" for demo user"));
        notifyListeners();
        co_return;
    }
    userSettingsLog().info(QStringLiteral("Setting ") + key + QStringLiteral(" to ") + text(value));
    auto write = m_database.setSettingsByKey(uid, m_identity.deviceId(), key, value);
    co_await std::move(write);
    // Not reached when the write throws, while a value set by setSwitch stays in memory.
    notifyListeners();
}

// Finds the key by comparing member pointers, so a new switch needs a row in the table; without
// one the call neither changes nor writes anything.
void UserSettings::setSwitch(bool UserSettingsData::*field, bool value)
{
    // The key of each switch in the settings document.
    static const struct {
        bool UserSettingsData::*field;
        const char *key;
    } keys[] = {
        { &UserSettingsData::showUncircled, "showUncircled" },
        { &UserSettingsData::metadataOpen, "metadataOpen" },
        { &UserSettingsData::commentsOpen, "commentsOpen" },
        { &UserSettingsData::showTimecode, "showTimecode" },
        { &UserSettingsData::zoomedIn, "zoomedIn" },
        { &UserSettingsData::showReadJobs, "showReadJobs" },
    };
    for (const auto &entry : keys) {
        if (entry.field == field) {
            m_data.*field = value;
            startSetDbEntry(QString::fromLatin1(entry.key), value);
            return;
        }
    }
}

void UserSettings::addSearchHistoryEntry(const QString &query)
{
    // Removing the query first keeps each one once, the most recent in front: a, b, a gives a, b.
    m_searchHistory.removeAll(query);
    m_searchHistory.prepend(query);
}

} // namespace kestrane::settings
