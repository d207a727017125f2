#pragma once
// What a user may do in a project. Each permission is stored under its name, exactly as written
// in permissionName(); its text form is "Permission." followed by the name.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrane::users
{

enum class Permission {
    user,
    dailies,
    admin,
    advancedVideoOptions,
    uncircled,
    metadata,
    comments,
    hiddenTag,
    hideWatermark,
    transfers,
    download,
};

// All eleven, in declared order.
const QList<Permission> &allPermissions();

// "admin"
QString permissionName(Permission permission);
// "Permission.admin"
QString toString(Permission permission);
// The text form inside lists of permissions.
inline QString textOf(Permission permission)
{
    return toString(permission);
}
// The permission whose name equals the text exactly (letter case included), or none.
std::optional<Permission> permissionFromName(const QString &name);

// The permissions of a stored map from permission names to flags: the keys, in the map's order,
// whose value is exactly the boolean true and that name a permission; anything else is left out
// without a word. An absent map gives the empty list.
QList<Permission> parsePermissions(const std::optional<QVariantMap> &map);

// The stored form: every permission of the list under its name, set to true.
QVariantMap permissionsToMap(const QList<Permission> &permissions);

} // namespace kestrane::users
