/*
 * Builds the data behind the navigation drawer and carries out what a tap on one of its entries
 * asks for. Construction runs start(), which makes a first list of entries, subscribes to the
 * locale, the user and the project, and then takes the version from the cache or waits for it.
 * Permission and locale changes end in rebuildEntries(), whose list activate() later searches, so
 * a tap can only reach an entry that is currently listed. The null checks on the sources let a
 * model run with some of them absent. Closing the drawer or navigating may destroy the model, so
 * activate() and logout() copy what they need first.
 */
#include "features/navigation/navigation_drawer_model.h"

#include "async/tasks.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "config/settings.h"
#include "intl/message_lookup.h"
#include "state/set_if_changed.h"

#include <QDate>

namespace kestrane::navigation
{
namespace
{

QVariantMap licence(const char *name, const char *licence, const char *url)
{
    return { { QStringLiteral("name"), QString::fromUtf8(name) },
        { QStringLiteral("licence"), QString::fromUtf8(licence) },
        { QStringLiteral("url"), QString::fromUtf8(url) } };
}

} // namespace

QString makerName()
{
    return config::setting(QStringLiteral("company.name"), QStringLiteral("Brennholt"));
}

QString applicationLegalese(int year)
{
    return QStringLiteral("© ") + QString::number(year) + QLatin1Char(' ') + makerName();
}

QVariantList openSourceLicences()
{
    return {
        licence("Qt", "GNU Lesser General Public License v3", "https://www.qt.io/licensing"),
        licence("QCoro", "MIT License", "https://github.com/qcoro/qcoro"),
        licence("gRPC", "Apache License 2.0", "https://grpc.io"),
        licence("Protocol Buffers", "BSD 3-Clause License", "https://protobuf.dev"),
        licence("ICU", "Unicode License v3", "https://icu.unicode.org"),
        licence("SQLite", "Public Domain", "https://www.sqlite.org/copyright.html"),
        licence("Material Icons", "Apache License 2.0", "https://fonts.google.com/icons"),
        licence("DejaVu Fonts", "Bitstream Vera Fonts Copyright",
            "https://dejavu-fonts.github.io/License.html"),
    };
}

NavigationDrawerModel::NavigationDrawerModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    start();
}

// The flag is shared with a version read that may still be running. Setting it to false here makes
// that read return without touching the destroyed model.
NavigationDrawerModel::~NavigationDrawerModel()
{
    *m_alive = false;
}

void NavigationDrawerModel::start()
{
    // With no permissions known yet this gives the entries that need none, so the list is filled
    // even when there is no project to follow.
    rebuildEntries();
    // The titles are texts of the current locale.
    connect(intl::LocaleNotifier::instance(), &intl::LocaleNotifier::defaultLocaleChanged, this,
        &NavigationDrawerModel::rebuildEntries);
    if (m_sources.currentUser)
        connect(m_sources.currentUser, &state::ChangeNotifier::changed, this,
            &NavigationDrawerModel::userChanged);
    if (m_sources.currentProject) {
        connect(m_sources.currentProject, &state::ChangeNotifier::changed, this,
            &NavigationDrawerModel::followProject);
        followProject();
    }
    Q_EMIT userChanged();

    PackageVersionCache *versions = m_sources.packageVersions;
    if (!versions)
        return;
    // A value already in the cache is taken inside the constructor, so a drawer opened later has
    // its version at once, without a turn of the event loop.
    if (versions->cached()) {
        m_version = *versions->cached();
        Q_EMIT packageVersionChanged();
        return;
    }
    // The task holds its own copy of the alive flag, which therefore outlives the model. The self
    // pointer is used only after the flag has been checked.
    async::startDetached([versions, alive = m_alive, self = this]() -> QCoro::Task<void> {
        const PackageVersion version = co_await versions->request();
        if (!*alive)
            co_return;
        self->m_version = version;
        Q_EMIT self->packageVersionChanged();
    });
}

void NavigationDrawerModel::followProject()
{
    // Expects a project source, which start() ensures by connecting and calling this only when
    // there is one. The project's permissions replace any that setPermissions() stored before.
    m_permissions = m_sources.currentProject->project().permissions;
    rebuildEntries();
}

void NavigationDrawerModel::rebuildEntries()
{
    m_entries = drawerEntries(m_permissions, m_version.applicationName);
    Q_EMIT entriesChanged();
}

QVariantList NavigationDrawerModel::entries() const
{
    QVariantList list;
    for (const DrawerEntry &entry : m_entries)
        list.append(QVariantMap { { QStringLiteral("key"), entry.key },
            { QStringLiteral("title"), entry.title }, { QStringLiteral("icon"), entry.icon } });
    return list;
}

QStringList NavigationDrawerModel::permissions() const
{
    QStringList names;
    for (users::Permission permission : m_permissions)
        names.append(users::permissionName(permission));
    return names;
}

void NavigationDrawerModel::setPermissions(const QStringList &names)
{
    QList<users::Permission> permissions;
    for (const QString &name : names) {
        // A name that is no permission is dropped without an error: "admin" and "no such
        // permission" together give a list of one.
        if (auto permission = users::permissionFromName(name))
            permissions.append(*permission);
    }
    if (!state::setIfChanged(m_permissions, permissions))
        return;
    // entriesChanged is the notify signal of both the entries and the permissions property, so
    // this one call announces both.
    rebuildEntries();
}

QString NavigationDrawerModel::userName() const
{
    if (!m_sources.currentUser)
        return QString();
    const users::UserInfo &user = m_sources.currentUser->value();
    return user.firstName + QLatin1Char(' ') + user.lastName;
}

QString NavigationDrawerModel::legalese() const
{
    return applicationLegalese(QDate::currentDate().year());
}

QString NavigationDrawerModel::toolkitVersion() const
{
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    return QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
}

void NavigationDrawerModel::activate(const QString &key)
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
        [&key](const DrawerEntry &entry) { return entry.key == key; });
    if (it == m_entries.cend())
        return;
    // A copy, since m_entries goes away with the model if closing or navigating destroys it.
    const DrawerEntry entry = *it;
    switch (entry.action) {
    case DrawerAction::Route: {
        const std::shared_ptr<INavigator> nav = m_sources.navigator;
        Q_EMIT closeRequested();
        // The page under the drawer may go away with this; nothing of it is used after.
        if (nav)
            nav->goNamed(entry.routeName);
        break;
    }
    case DrawerAction::About:
        Q_EMIT aboutRequested();
        break;
    case DrawerAction::Logout:
        async::startDetached(logout());
        break;
    }
}

QCoro::Task<void> NavigationDrawerModel::logout()
{
    // Going to the login page removes the page that holds the drawer, and this model with it:
    // the steps keep their own references to the services.
    const std::shared_ptr<INavigator> nav = m_sources.navigator;
    const std::shared_ptr<ISignOut> session = m_sources.signOut;
    // The login page is shown before the session ends, so the user does not wait on the drawer
    // while signing out. Without a navigator the sign-out still runs.
    if (nav)
        nav->goNamed(QStringLiteral("login"));
    if (session)
        co_await session->logout();
}

} // namespace kestrane::navigation
