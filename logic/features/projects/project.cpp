#include "features/projects/project.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::projects
{

using utils::RecordReader;

Project Project::empty()
{
    Project p;
    p.createdOn = utils::DateTime::local(0, 1, 1);
    return p;
}

Project Project::placeholder()
{
    Project p = empty();
    p.id = QString::fromLatin1(kInvalidProjectId);
    p.name = QString::fromLatin1(kInvalidProjectName);
    return p;
}

Project Project::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("Project"), map);
    Project p;
    p.id = r.requiredText(QStringLiteral("id"));
    p.name = r.text(QStringLiteral("name"));
    p.client = r.text(QStringLiteral("client"));
    p.aspectRatioDetected = r.optionalReal(QStringLiteral("aspectRatioDetected"));
    p.aspectRatioThumbnails = r.optionalReal(QStringLiteral("aspectRatioThumbnails"));
    p.aspectRatio = r.real(QStringLiteral("aspectRatio"), kDefaultAspectRatio);
    p.createdOn = r.requiredDate(QStringLiteral("createdOn"));
    p.deletedOn = r.optionalDate(QStringLiteral("deletedOn"));
    p.latestClipOn = r.optionalDate(QStringLiteral("latestClipOn"));
    p.permissions = r.convert(QStringLiteral("permissions"), [](const QVariant &value) {
        QList<users::Permission> permissions;
        if (utils::isAbsent(value))
            return permissions;
        const QVariantList names = utils::listValue(value);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QVariant &name = names.at(i);
            const auto permission
                = utils::isText(name) ? users::permissionFromName(name.toString()) : std::nullopt;
            if (!permission)
                throw utils::InvalidValue(QStringLiteral("element %1 (%2) is not a permission name")
                                              .arg(i)
                                              .arg(utils::kindOf(name)));
            permissions.append(*permission);
        }
        return permissions;
    });
    p.disabledDates = r.textList(QStringLiteral("disabledDates"));
    p.users = r.textList(QStringLiteral("users"));
    p.admins = r.textList(QStringLiteral("admins"));
    p.silverstackLockToUuid = r.optionalText(QStringLiteral("silverstackLockToUuid"));
    p.silverstackProjectId = r.optionalText(QStringLiteral("silverstackProjectId"));
    p.addWatermark = r.flag(QStringLiteral("addWatermark"));
    p.company = r.optionalRecord(QStringLiteral("company"), company::Company::fromJson);
    p.backupState
        = r.optionalRecord(QStringLiteral("backupState"), vellix::BackupStateModel::fromJson);
    p.mfaRequired = r.flag(QStringLiteral("mfaRequired"));
    return p;
}

QVariantMap Project::toJson() const
{
    QVariantList permissionNames;
    for (const users::Permission permission : permissions)
        permissionNames.append(users::permissionName(permission));
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("client"), client },
        { QStringLiteral("aspectRatioDetected"), utils::orNull(aspectRatioDetected) },
        { QStringLiteral("aspectRatioThumbnails"), utils::orNull(aspectRatioThumbnails) },
        { QStringLiteral("aspectRatio"), aspectRatio },
        { QStringLiteral("createdOn"), utils::dateText(createdOn) },
        { QStringLiteral("deletedOn"), utils::dateText(deletedOn) },
        { QStringLiteral("latestClipOn"), utils::dateText(latestClipOn) },
        { QStringLiteral("silverstackLockToUuid"), utils::orNull(silverstackLockToUuid) },
        { QStringLiteral("silverstackProjectId"), utils::orNull(silverstackProjectId) },
        { QStringLiteral("addWatermark"), addWatermark },
        { QStringLiteral("permissions"), permissionNames },
        { QStringLiteral("disabledDates"), utils::listOfTexts(disabledDates) },
        { QStringLiteral("users"), utils::listOfTexts(users) },
        { QStringLiteral("admins"), utils::listOfTexts(admins) },
        { QStringLiteral("company"), company ? QVariant(company->toJson()) : QVariant() },
        { QStringLiteral("backupState"),
            backupState ? QVariant(backupState->toJson()) : QVariant() },
        { QStringLiteral("mfaRequired"), mfaRequired },
    };
}

QString Project::toString() const
{
    using users::textOf;
    using utils::textOf;
    return utils::recordText("Project{",
        {
            { "id", id },
            { "name", name },
            { "client", client },
            { "aspectRatioDetected", textOf(aspectRatioDetected) },
            { "aspectRatio", textOf(aspectRatio) },
            { "createdOn", textOf(createdOn) },
            { "latestClipOn", textOf(latestClipOn) },
            { "permissions", textOf(permissions) },
            { "disabledDates", textOf(disabledDates) },
            { "users", textOf(users) },
        },
        "}");
}

bool Project::operator==(const Project &o) const
{
    return id == o.id && name == o.name && client == o.client
        && aspectRatioDetected == o.aspectRatioDetected
        && aspectRatioThumbnails == o.aspectRatioThumbnails && aspectRatio == o.aspectRatio
        && createdOn == o.createdOn && deletedOn == o.deletedOn
        && silverstackLockToUuid == o.silverstackLockToUuid
        && silverstackProjectId == o.silverstackProjectId && addWatermark == o.addWatermark
        && permissions == o.permissions && disabledDates == o.disabledDates && users == o.users
        && admins == o.admins && company == o.company && backupState == o.backupState
        && mfaRequired == o.mfaRequired;
}

size_t qHash(const Project &p, size_t seed)
{
    return utils::hashFields(seed, p.id, p.name, p.client, p.aspectRatioDetected,
        p.aspectRatioThumbnails, p.aspectRatio, p.createdOn, p.deletedOn, p.silverstackLockToUuid,
        p.silverstackProjectId, p.addWatermark, p.permissions, p.disabledDates, p.users, p.admins,
        p.company, p.backupState, p.mfaRequired);
}

} // namespace kestrane::projects
