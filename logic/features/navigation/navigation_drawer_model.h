#pragma once
// The QML face of the navigation drawer: its entries for the current project's permissions, the
// signed-in user's name for the header, the values of the about dialog and what a tap on an entry
// does.
//
// The composition root makes it over the application's current user and current project, its
// navigator and its session; tests hand in theirs (and may set the permissions directly).

#include "features/navigation/drawer_entries.h"
#include "features/navigation/navigator.h"
#include "features/navigation/package_version.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::change_notifiers
{
class CurrentUser;
class CurrentProject;
} // namespace kestrane::change_notifiers

namespace kestrane::navigation
{

// The maker's name in the about dialog's legal line (the setting "company.name").
QString makerName();
// "© <year> <maker>"
QString applicationLegalese(int year);
// The open-source parts the program is built with: maps with "name", "licence" and "url".
QVariantList openSourceLicences();

class NavigationDrawerModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    // Maps with "key", "title", "icon".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // Permission names ("admin", "metadata", ...) of the signed-in user in the current project.
    Q_PROPERTY(QStringList permissions READ permissions WRITE setPermissions NOTIFY entriesChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString applicationName READ applicationName NOTIFY packageVersionChanged)
    Q_PROPERTY(QString version READ version NOTIFY packageVersionChanged)
    Q_PROPERTY(QString buildNumber READ buildNumber NOTIFY packageVersionChanged)
    Q_PROPERTY(QString aboutTitle READ aboutTitle NOTIFY packageVersionChanged)
    Q_PROPERTY(QString applicationLegalese READ legalese CONSTANT)
    Q_PROPERTY(QVariantList licences READ licences CONSTANT)
    Q_PROPERTY(QString toolkitVersion READ toolkitVersion CONSTANT)

public:
    struct Sources {
        change_notifiers::CurrentUser *currentUser = nullptr;
        change_notifiers::CurrentProject *currentProject = nullptr;
        std::shared_ptr<INavigator> navigator;
        std::shared_ptr<ISignOut> signOut;
        PackageVersionCache *packageVersions = nullptr;
    };

    explicit NavigationDrawerModel(Sources sources, QObject *parent = nullptr);
    ~NavigationDrawerModel() override;

    QVariantList entries() const;
    const QList<DrawerEntry> &drawerEntryList() const { return m_entries; }
    QStringList permissions() const;
    void setPermissions(const QStringList &names);
    QString userName() const;
    QString applicationName() const { return m_version.applicationName; }
    QString version() const { return m_version.version; }
    QString buildNumber() const { return m_version.buildNumber; }
    QString aboutTitle() const { return aboutEntryTitle(m_version.applicationName); }
    QString legalese() const;
    QVariantList licences() const { return openSourceLicences(); }
    QString toolkitVersion() const;

    // A tap on the entry with this key: a route entry asks the drawer to close and goes to its
    // route; "about" asks for the about dialog; "logout" goes to the login page and then signs
    // out (started here, errors go to the error guard).
    Q_INVOKABLE void activate(const QString &key);
    // The logout entry's steps, awaitable.
    QCoro::Task<void> logout();

Q_SIGNALS:
    void entriesChanged();
    void userChanged();
    void packageVersionChanged();
    void closeRequested();
    void aboutRequested();

private:
    void start();
    void followProject();
    void rebuildEntries();

    Sources m_sources;
    QList<users::Permission> m_permissions;
    QList<DrawerEntry> m_entries;
    PackageVersion m_version = PackageVersion::unknown();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::navigation
