/*
 * Converts permissions between the enum, their stored names and the stored map of flags.
 * permissionName() holds the one set of spellings: the text form, the lookup by name and both map
 * conversions go through it, so a string changed there changes what is read and written. The
 * lookup searches allPermissions(), so an enumerator missing from that list could be written but
 * not read back.
 */
#include "features/users/permission.h"

#include "utils/enum_names.h"
#include "utils/record_reader.h"

namespace kestrane::users
{

const QList<Permission> &allPermissions()
{
    // Built on the first call and then shared, so callers can keep the reference.
    static const QList<Permission> all {
        Permission::user,
        Permission::dailies,
        Permission::admin,
        Permission::advancedVideoOptions,
        Permission::uncircled,
        Permission::metadata,
        Permission::comments,
        Permission::hiddenTag,
        Permission::hideWatermark,
        Permission::transfers,
        Permission::download,
    };
    return all;
}

QString permissionName(Permission permission)
{
    switch (permission) {
    case Permission::user:
        return QStringLiteral("user");
    case Permission::dailies:
        return QStringLiteral("dailies");
    case Permission::admin:
        return QStringLiteral("admin");
    case Permission::advancedVideoOptions:
        return QStringLiteral("advancedVideoOptions");
    case Permission::uncircled:
        return QStringLiteral("uncircled");
    case Permission::metadata:
        return QStringLiteral("metadata");
    case Permission::comments:
        return QStringLiteral("comments");
    case Permission::hiddenTag:
        return QStringLiteral("hiddenTag");
    case Permission::hideWatermark:
        return QStringLiteral("hideWatermark");
    case Permission::transfers:
        return QStringLiteral("transfers");
    case Permission::download:
        return QStringLiteral("download");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a new enumerator without a name.
    return QString();
}

QString toString(Permission permission)
{
    return QStringLiteral("Permission.") + permissionName(permission);
}

std::optional<Permission> permissionFromName(const QString &name)
{
    return utils::valueNamed(name, allPermissions(), &permissionName);
}

QList<Permission> parsePermissions(const std::optional<QVariantMap> &map)
{
    QList<Permission> permissions;
    if (!map)
        return permissions;
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        // The type is tested before the value because QVariant::toBool() would also turn 1 or the
        // text "true" into true.
        if (!utils::isBoolean(it.value()) || !it.value().toBool())
            continue;
        if (const auto p = permissionFromName(it.key()))
            permissions.append(*p);
    }
    return permissions;
}

QVariantMap permissionsToMap(const QList<Permission> &permissions)
{
    QVariantMap map;
    // A permission listed twice gives one key, and the map sorts by name, so the list's order is
    // lost: [metadata, admin] reads back as [admin, metadata].
    for (const Permission p : permissions)
        map.insert(permissionName(p), true);
    return map;
}

} // namespace kestrane::users
