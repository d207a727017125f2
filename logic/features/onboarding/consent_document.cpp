/*
 * Builds the field map a finished consent page stores and the checked path of the document it
 * belongs to.
 */
#include "features/onboarding/consent_document.h"

#include "features/users/user_info.h"

namespace kestrane::onboarding
{
namespace
{

// An unset choice becomes an invalid QVariant, which stands for null, so its key stays in the map.
QVariant orNull(const std::optional<bool> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QVariantMap consentFields(
    const ConsentChoices &choices, const std::function<utils::DateTime()> &nowUtc)
{
    // Named locals fix the order of the two clock readings, privacy first, before the map is
    // built.
    const users::Consent privacy { QString::fromLatin1(kPrivacyDocumentVersion), nowUtc() };
    const users::Consent terms { QString::fromLatin1(kTermsDocumentVersion), nowUtc() };
    return { { QStringLiteral("privacy"), privacy.toJson() },
        { QStringLiteral("terms"), terms.toJson() },
        { QStringLiteral("newsletter"), orNull(choices.newsletter) },
        { QStringLiteral("crashReports"), orNull(choices.crashReports) },
        { QStringLiteral("analytics"), orNull(choices.analytics) } };
}

QString userDocumentPath(const QString &uid)
{
    // A slash would add path segments: "a/b" would give "users/a/b", which is not a user's
    // document.
    if (uid.isEmpty() || uid.contains(QLatin1Char('/')) || uid == QLatin1String(".")
        || uid == QLatin1String(".."))
        throw std::invalid_argument(
            "Not a user id for a document path: \"" + uid.toStdString() + '"');
    return QStringLiteral("users/") + uid;
}

} // namespace kestrane::onboarding
