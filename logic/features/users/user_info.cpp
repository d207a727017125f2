#include "features/users/user_info.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::users
{

using utils::RecordReader;
using utils::textOf;

Consent Consent::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("Consent"), map);
    Consent c;
    c.documentVersion = r.optionalText(QStringLiteral("documentVersion"));
    c.dateOfConsent = r.requiredDate(QStringLiteral("dateOfConsent"));
    return c;
}

QVariantMap Consent::toJson() const
{
    return { { QStringLiteral("documentVersion"), utils::orNull(documentVersion) },
        { QStringLiteral("dateOfConsent"), utils::dateText(dateOfConsent) } };
}

QString Consent::toString() const
{
    return utils::recordText("Consent{",
        { { "documentVersion", textOf(documentVersion) },
            { "dateOfConsent", textOf(dateOfConsent) } },
        "}");
}

size_t qHash(const Consent &consent, size_t seed)
{
    return utils::hashFields(seed, consent.documentVersion, consent.dateOfConsent);
}

UserInfo UserInfo::fromJson(const QVariantMap &map)
{
    const RecordReader r(QStringLiteral("UserInfo"), map);
    UserInfo u;
    u.id = r.text(QStringLiteral("id"));
    u.firstName = r.text(QStringLiteral("firstName"));
    u.lastName = r.text(QStringLiteral("lastName"));
    u.email = r.text(QStringLiteral("email"));
    u.avatar = r.text(QStringLiteral("avatar"));
    u.companyId = r.text(QStringLiteral("companyId"));
    u.permissions = parsePermissions(r.optionalMap(QStringLiteral("permissions")));
    u.mfaEnabled = r.flag(QStringLiteral("mfaEnabled"));
    u.needsToChangePassword = r.optionalFlag(QStringLiteral("needsToChangePassword"));
    u.newsletter = r.optionalFlag(QStringLiteral("newsletter"));
    u.crashReports = r.optionalFlag(QStringLiteral("crashReports"));
    u.analytics = r.optionalFlag(QStringLiteral("analytics"));
    u.privacy = r.optionalRecord(QStringLiteral("privacy"), Consent::fromJson);
    u.terms = r.optionalRecord(QStringLiteral("terms"), Consent::fromJson);
    return u;
}

QVariantMap UserInfo::toJson() const
{
    const auto consent
        = [](const std::optional<Consent> &c) { return c ? QVariant(c->toJson()) : QVariant(); };
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("firstName"), firstName },
        { QStringLiteral("lastName"), lastName },
        { QStringLiteral("email"), email },
        { QStringLiteral("avatar"), avatar },
        { QStringLiteral("companyId"), companyId },
        { QStringLiteral("permissions"),
            permissions ? QVariant(permissionsToMap(*permissions)) : QVariant() },
        { QStringLiteral("needsToChangePassword"), utils::orNull(needsToChangePassword) },
        { QStringLiteral("newsletter"), utils::orNull(newsletter) },
        { QStringLiteral("crashReports"), utils::orNull(crashReports) },
        { QStringLiteral("analytics"), utils::orNull(analytics) },
        { QStringLiteral("privacy"), consent(privacy) },
        { QStringLiteral("terms"), consent(terms) },
        { QStringLiteral("mfaEnabled"), mfaEnabled },
    };
}

QString UserInfo::toString() const
{
    return utils::recordText("UserInfo{",
        {
            { "id", id },
            { "firstName", firstName },
            { "lastName", lastName },
            { "email", email },
            { "avatar", avatar },
            { "permissions", textOf(permissions) },
            { "needsToChangePassword", textOf(needsToChangePassword) },
            { "newsletter", textOf(newsletter) },
            { "crashReports", textOf(crashReports) },
            { "analytics", textOf(analytics) },
            { "privacy", textOf(privacy) },
            { "terms", textOf(terms) },
            { "mfaEnabled", textOf(mfaEnabled) },
        },
        "}");
}

size_t qHash(const UserInfo &user, size_t seed)
{
    return utils::hashFields(seed, user.id, user.firstName, user.lastName, user.email, user.avatar,
        user.companyId, user.permissions, user.needsToChangePassword, user.newsletter,
        user.crashReports, user.analytics, user.privacy, user.terms, user.mfaEnabled);
}

} // namespace kestrane::users
