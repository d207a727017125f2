/*
 * Joins four texts into one rich-text sentence whose second and fourth parts are bold links to the
 * two documents.
 */
#include "features/onboarding/consent_texts.h"

namespace kestrane::onboarding
{

QString termsOfUseText(const QString &agreeTo, const QString &termsAndConditions,
    const QString &andThe, const QString &privacyPolicy)
{
    const auto link = [](const char *target, const QString &text) {
        // Only the text is escaped; target enters the href as it is, so keep it a plain literal.
        return QStringLiteral("<a href=\"") + QLatin1String(target) + QStringLiteral("\"><b>")
            + text.toHtmlEscaped() + QStringLiteral("</b></a>");
    };
    return agreeTo.toHtmlEscaped() + QLatin1Char(' ') + link("terms.md", termsAndConditions)
        + QLatin1Char(' ') + andThe.toHtmlEscaped() + QLatin1Char(' ')
        + link("privacy.md", privacyPolicy) + QLatin1Char('.');
}

} // namespace kestrane::onboarding
