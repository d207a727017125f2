/*
 * Describes the Project record in one table that pairs each stored name with a member and its
 * flags, such as required, not compared or not in text. The record functions and the equality
 * operator both work from this table, so they agree on what a project consists of. Permissions
 * need their own converter, because they are stored as a list of names. Two factories supply an
 * empty project and a recognisable placeholder.
 */
#include "features/projects/project.h"

#include "utils/record_fields.h"

namespace kestrane::projects
{

namespace
{

using utils::field;
using utils::NotCompared;
using utils::NotInText;

// The signed-in user's permissions as their names.
struct PermissionNames {
    // Keeps the order and any duplicates of the stored names. One bad element rejects the whole
    // list, and the error gives its position counted from 0: a number in second place is reported
    // as element 1.
    static QList<users::Permission> read(const QVariant &value)
    {
        QList<users::Permission> permissions;
        const QVariantList names = utils::listValue(value);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QVariant &name = names.at(i);
            // The kind is tested first because toString would also turn a number into text; such a
            // value counts as invalid, just like an unknown name.
            const auto permission
                = utils::isText(name) ? users::permissionFromName(name.toString()) : std::nullopt;
            if (!permission)
                throw utils::InvalidValue(QStringLiteral("element %1 (%2) is not a permission name")
                                              .arg(i)
                                              .arg(utils::kindOf(name)));
            permissions.append(*permission);
        }
        return permissions;
    }
    static QVariant write(const QList<users::Permission> &permissions)
    {
        QVariantList names;
        for (const users::Permission permission : permissions)
            names.append(users::permissionName(permission));
        return names;
    }
};

// Only the id and the creation date are required. latestClipOn takes no part in equality: it
// only ever moves forward with new clips.
constexpr auto kProjectFields = std::make_tuple(field("id", &Project::id, utils::Required),
    field("name", &Project::name), field("client", &Project::client),
    field("aspectRatioDetected", &Project::aspectRatioDetected),
    field("aspectRatioThumbnails", &Project::aspectRatioThumbnails, NotInText),
    field("aspectRatio", &Project::aspectRatio),
    field("createdOn", &Project::createdOn, utils::Required),
    field("deletedOn", &Project::deletedOn, NotInText),
    field("latestClipOn", &Project::latestClipOn, NotCompared),
    field("permissions", &Project::permissions, 0, PermissionNames {}),
    field("disabledDates", &Project::disabledDates), field("users", &Project::users),
    field("admins", &Project::admins, NotInText),
    field("silverstackLockToUuid", &Project::silverstackLockToUuid, NotInText),
    field("silverstackProjectId", &Project::silverstackProjectId, NotInText),
    field("addWatermark", &Project::addWatermark, NotInText),
    field("company", &Project::company, NotInText),
    field("backupState", &Project::backupState, NotInText),
    field("mfaRequired", &Project::mfaRequired, NotInText));

} // namespace

Project Project::empty()
{
    Project p;
    // createdOn is a required field, so it gets a fixed date here, the same in every empty
    // project.
    p.createdOn = utils::DateTime::local(0, 1, 1);
    return p;
}

Project Project::placeholder()
{
    // Differs from an empty project only in its id and name.
    Project p = empty();
    p.id = QString::fromLatin1(kInvalidProjectId);
    p.name = QString::fromLatin1(kInvalidProjectName);
    return p;
}

KESTRANE_RECORD_FUNCTIONS(Project, kProjectFields, "Project{", "}")

bool Project::operator==(const Project &other) const
{
    // A member added to Project without an entry in the table would not be compared here.
    return utils::sameFields(*this, other, kProjectFields);
}

} // namespace kestrane::projects
