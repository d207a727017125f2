/*
 * Converts one factor entry between JSON and a record, and gives the record a text form, equality
 * and a hash. Reading goes key by key through one strict helper, so the first bad key throws and
 * no half-filled record gets out. Dates are read and written in the same ISO form.
 */
#include "features/authentication/mfa/mfa_info.h"

#include <QHash>
#include <QJsonValue>

namespace kestrane::authentication
{
namespace
{

// An absent key reads as undefined, which is how it is told from a mistyped one: no "phoneInfo" is
// "missing", while 5 is "not a text". An empty text passes.
QString requiredText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString()) {
        throw MfaInfoFormatError(std::string("MfaInfo: the key \"") + key
            + (value.isUndefined() || value.isNull() ? "\" is missing" : "\" is not a text"));
    }
    return value.toString();
}

} // namespace

MfaInfo MfaInfo::fromJson(const QJsonObject &json)
{
    MfaInfo info;
    info.mfaEnrollmentId = requiredText(json, "mfaEnrollmentId");
    const QString enrolledAt = requiredText(json, "enrolledAt");
    info.enrolledAt = QDateTime::fromString(enrolledAt, Qt::ISODateWithMs);
    // Parsing does not throw on a bad date but yields an invalid one, so it has to be tested here.
    if (!info.enrolledAt.isValid())
        throw MfaInfoFormatError("MfaInfo: the key \"enrolledAt\" is not an ISO 8601 date");
    info.displayName = requiredText(json, "displayName");
    info.phoneInfo = requiredText(json, "phoneInfo");
    return info;
}

QJsonObject MfaInfo::toJson() const
{
    return { { QStringLiteral("mfaEnrollmentId"), mfaEnrollmentId },
        { QStringLiteral("enrolledAt"), enrolledAt.toString(Qt::ISODateWithMs) },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("phoneInfo"), phoneInfo } };
}

QString MfaInfo::toString() const
{
    return QStringLiteral("MfaInfo(mfaEnrollmentId: ") + mfaEnrollmentId
        + QStringLiteral(", enrolledAt: ") + enrolledAt.toString(Qt::ISODateWithMs)
        + QStringLiteral(", displayName: ") + displayName + QStringLiteral(", phoneInfo: ")
        + phoneInfo + QLatin1Char(')');
}

bool MfaInfo::operator==(const MfaInfo &other) const
{
    // Same instant and same zone kind, as for every date of the records.
    return mfaEnrollmentId == other.mfaEnrollmentId && enrolledAt == other.enrolledAt
        && enrolledAt.timeSpec() == other.enrolledAt.timeSpec() && displayName == other.displayName
        && phoneInfo == other.phoneInfo;
}

// Leaves out the zone kind, so records that differ only in it collide and equality separates them;
// equal records still hash alike.
size_t qHash(const MfaInfo &info, size_t seed) noexcept
{
    return qHashMulti(seed, info.mfaEnrollmentId, info.enrolledAt.toMSecsSinceEpoch(),
        info.displayName, info.phoneInfo);
}

} // namespace kestrane::authentication
