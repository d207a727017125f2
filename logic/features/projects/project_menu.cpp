/*
 * Works out a user's menu entries from the project's admin list, its deletion date and the demo
 * account's id, and turns choices and dates into text.
 */
#include "features/projects/project_menu.h"

#include "intl/date_format.h"

namespace kestrane::projects
{

QString toString(MenuChoice choice)
{
    switch (choice) {
    case MenuChoice::archive:
        return QStringLiteral("MenuChoice.archive");
    case MenuChoice::restore:
        return QStringLiteral("MenuChoice.restore");
    case MenuChoice::leave:
        return QStringLiteral("MenuChoice.leave");
    case MenuChoice::remove:
        return QStringLiteral("MenuChoice.delete");
    }
    return {};
}

QList<MenuChoice> menuChoices(const Project &project, const QString &uid, const QString &demoUserId)
{
    const bool admin = project.admins.contains(uid);
    const bool archived = project.deletedOn.has_value();
    const bool demo = uid == demoUserId;
    QList<MenuChoice> choices;
    if (admin && !archived)
        choices.append(MenuChoice::archive);
    if (admin && archived)
        choices.append(MenuChoice::restore);
    // The last administrator cannot leave: with admins [u1], u1 gets no leave entry, with [u1, u2]
    // u1 does. The demo account is held back only while it is no administrator.
    if ((!admin && !demo) || (admin && project.admins.size() > 1))
        choices.append(MenuChoice::leave);
    if (admin)
        choices.append(MenuChoice::remove);
    return choices;
}

QString formatCardDate(const utils::DateTime &date, const QString &localeName)
{
    if (auto text
        = intl::formatSkeleton(date.millisecondsSinceEpoch(), QStringLiteral("yMMMd"), localeName))
        return *text;
    // Reached when the formatter yields no text; the card then shows the local date in ISO form,
    // such as 2024-03-05.
    return date.toLocal().toQDateTime().date().toString(Qt::ISODate);
}

} // namespace kestrane::projects
