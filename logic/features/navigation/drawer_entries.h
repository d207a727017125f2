#pragma once
// The entries of the navigation drawer under its header, decided by the permissions that the
// signed-in user holds in the current project.

#include "features/users/permission.h"

#include <QList>
#include <QString>

namespace kestrane::navigation
{

enum class DrawerAction {
    Route, // close the drawer, go to the named route
    About, // open the about dialog
    Logout, // go to the login page, then sign out
};

struct DrawerEntry {
    QString key; // "reports", "transfers", "vellix", "jobs", "help", "switchProject", ...
    QString title;
    QString icon; // a glyph of the Material Icons font
    DrawerAction action = DrawerAction::Route;
    QString routeName; // for DrawerAction::Route

    bool operator==(const DrawerEntry &) const = default;
};

// The fixed title of the about entry.
QString aboutEntryTitle(const QString &applicationName);

// Top to bottom: reports ("metadata"), transfers ("transfers"), backup tracking, jobs and help
// (all three "admin"), then projects, settings, about and logout for everyone. Titles of the
// localised entries come from the current locale's texts.
QList<DrawerEntry> drawerEntries(
    const QList<users::Permission> &permissions, const QString &applicationName);

} // namespace kestrane::navigation
