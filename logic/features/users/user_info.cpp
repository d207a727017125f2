#include "features/users/user_info.h"

#include "utils/record_fields.h"

namespace kestrane::users
{

namespace
{

using utils::field;
using utils::NotInText;

// Stored as a map from the permission names to true; other entries are passed over.
struct PermissionMap {
    static QList<Permission> read(const QVariant &value)
    {
        return parsePermissions(utils::mapValue(value));
    }
    static QVariant write(const std::optional<QList<Permission>> &permissions)
    {
        return permissions ? QVariant(permissionsToMap(*permissions)) : QVariant();
    }
};

constexpr auto kConsentFields = std::make_tuple(field("documentVersion", &Consent::documentVersion),
    field("dateOfConsent", &Consent::dateOfConsent, utils::Required));

// Every key may be absent. The text form leaves out companyId.
constexpr auto kUserFields
    = std::make_tuple(field("id", &UserInfo::id), field("firstName", &UserInfo::firstName),
        field("lastName", &UserInfo::lastName), field("email", &UserInfo::email),
        field("avatar", &UserInfo::avatar), field("companyId", &UserInfo::companyId, NotInText),
        field("permissions", &UserInfo::permissions, 0, PermissionMap {}),
        field("needsToChangePassword", &UserInfo::needsToChangePassword),
        field("newsletter", &UserInfo::newsletter), field("crashReports", &UserInfo::crashReports),
        field("analytics", &UserInfo::analytics), field("privacy", &UserInfo::privacy),
        field("terms", &UserInfo::terms), field("mfaEnabled", &UserInfo::mfaEnabled));

} // namespace

KESTRANE_RECORD_FUNCTIONS(Consent, kConsentFields, "Consent{", "}")

UserInfo UserInfo::fromJson(const QVariantMap &map)
{
    UserInfo u = utils::readRecord<UserInfo>("UserInfo", map, kUserFields);
    // A user read from a document always has a list of permissions, empty when none is stored.
    if (!u.permissions)
        u.permissions = QList<Permission>();
    return u;
}

QVariantMap UserInfo::toJson() const
{
    return utils::writeFields(*this, kUserFields);
}

KESTRANE_RECORD_TEXT(UserInfo, kUserFields, "UserInfo{", "}")
KESTRANE_RECORD_HASH(UserInfo, kUserFields)

} // namespace kestrane::users
