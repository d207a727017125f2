/*
 * Builds the drawer's list anew on each call from the permissions passed in, keeping nothing
 * between calls. The order of the appends is the order on screen, and the action tells the drawer
 * whether the route name applies.
 */
#include "features/navigation/drawer_entries.h"

#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"

namespace kestrane::navigation
{
namespace
{

// Takes a single UTF-16 unit, so a code point above 0xffff would not fit.
QString glyph(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

} // namespace

QString aboutEntryTitle(const QString &applicationName)
{
    return QStringLiteral("About ") + applicationName;
}

QList<DrawerEntry> drawerEntries(
    const QList<users::Permission> &permissions, const QString &applicationName)
{
    using users::Permission;
    const auto s = l10n::AppLocalizationDelegate::currentOrSystemTexts();
    const bool admin = permissions.contains(Permission::admin);
    QList<DrawerEntry> entries;
    // Each permission is tested on its own: an admin without the metadata permission gets no
    // reports entry.
    if (permissions.contains(Permission::metadata))
        entries.append({ QStringLiteral("reports"), s->navigationReports(), glyph(0xe896),
            DrawerAction::Route, QStringLiteral("reports") });
    if (permissions.contains(Permission::transfers))
        entries.append({ QStringLiteral("transfers"), QStringLiteral("Transfers"), glyph(0xe2c0),
            DrawerAction::Route, QStringLiteral("transfers") });
    if (admin) {
        // Key and route name differ in case here, so one cannot stand in for the other.
        entries.append({ QStringLiteral("vellix"), QStringLiteral("VELLIX"), glyph(0xe8b6),
            DrawerAction::Route, QStringLiteral("VELLIX") });
        entries.append({ QStringLiteral("jobs"), s->navigationJobs(), glyph(0xe065),
            DrawerAction::Route, QStringLiteral("jobs") });
        entries.append({ QStringLiteral("help"), s->navigationHelp(), glyph(0xf1c0),
            DrawerAction::Route, QStringLiteral("help") });
    }
    entries.append({ QStringLiteral("switchProject"), s->navigationProjects(), glyph(0xe8d4),
        DrawerAction::Route, QStringLiteral("projects") });
    entries.append({ QStringLiteral("settings"), s->navigationSettings(), glyph(0xe8b8),
        DrawerAction::Route, QStringLiteral("settings") });
    // About and logout are actions without a route, hence the empty route name.
    entries.append({ QStringLiteral("about"), aboutEntryTitle(applicationName), glyph(0xe88e),
        DrawerAction::About, QString() });
    entries.append({ QStringLiteral("logout"), s->navigationLogout(), glyph(0xe879),
        DrawerAction::Logout, QString() });
    return entries;
}

} // namespace kestrane::navigation
