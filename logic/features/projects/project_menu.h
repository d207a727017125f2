#pragma once
// The entries of a project card's menu, who sees which, and the typed-name confirmation that
// archive, delete and leave ask for.

#include "features/projects/project.h"

#include <QList>
#include <QString>

namespace kestrane::projects
{

// In menu order.
enum class MenuChoice { archive, restore, leave, remove };

// "MenuChoice.archive", ..., "MenuChoice.delete".
QString toString(MenuChoice choice);

// The entries the user `uid` sees on the project's card, in menu order. Being an administrator
// means being listed in the project's "admins":
//   archive: an administrator of an active project; restore: of an archived one;
//   leave: a member who is no administrator and not the demo account, or an administrator
//          beside whom there is another;
//   delete: an administrator.
QList<MenuChoice> menuChoices(
    const Project &project, const QString &uid, const QString &demoUserId);

// The answer to a typed-name confirmation: the typed text is the project's name exactly (same
// characters and case, nothing trimmed).
inline bool confirmsProjectName(const QString &typed, const QString &projectName)
{
    return typed == projectName;
}

// The date of a card ("yMMMd" in the locale, e.g. "Mar 5, 2024" in en_US), in local time.
QString formatCardDate(const utils::DateTime &date, const QString &localeName);

} // namespace kestrane::projects
