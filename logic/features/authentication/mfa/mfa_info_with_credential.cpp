/*
 * Keeps a pending sign-in in one constant shared block that copies share. Adding a session builds
 * a second block and leaves the first untouched.
 */
#include "features/authentication/mfa/mfa_info_with_credential.h"

#include <QJsonValue>

namespace kestrane::authentication
{
namespace
{
// An absent key, null, list or map all become the text "null", so an empty-text test does not
// detect a missing field.
QString textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("null");
}
} // namespace

MFAInfoWithCredential::MFAInfoWithCredential(QString mfaPendingCredential, QJsonObject factor)
    : d(std::make_shared<const Data>(
        Data { std::move(mfaPendingCredential), std::move(factor), std::nullopt }))
{
}

QString MFAInfoWithCredential::phoneInfo() const
{
    return textForm(d->factor.value(QStringLiteral("phoneInfo")));
}

QString MFAInfoWithCredential::mfaEnrollmentId() const
{
    return textForm(d->factor.value(QStringLiteral("mfaEnrollmentId")));
}

// The result has its own block, so it compares unequal to its source even when the session is the
// same.
MFAInfoWithCredential MFAInfoWithCredential::sessionInfoCopyWith(QString sessionInfo) const
{
    return MFAInfoWithCredential(
        std::make_shared<const Data>(Data { d->mfaPendingCredential, d->factor, sessionInfo }));
}

} // namespace kestrane::authentication
