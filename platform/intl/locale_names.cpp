/*
 * Rewrites locale names by character position and tries the resulting forms in turn against the
 * caller's test. de_AT is tried unchanged, in its equal canonical form, as de and then as
 * fallback.
 */
#include "intl/locale_names.h"

namespace kestrane::intl
{

QString canonicalizedLocale(const QString &name)
{
    if (name == QLatin1String("C"))
        return QStringLiteral("en_ISO");
    // This length check also keeps at(2) within the string.
    if (name.size() < 5)
        return name;
    const QChar separator = name.at(2);
    if (separator != QLatin1Char('-') && separator != QLatin1Char('_'))
        return name;
    QString rest = name.mid(3);
    if (rest.size() <= 3)
        rest = rest.toUpper();
    return name.left(2) + QLatin1Char('_') + rest;
}

QString shortLocale(const QString &name)
{
    if (name.size() < 2)
        return name;
    return name.left(2).toLower();
}

std::optional<QString> verifiedLocale(
    const QString &name, const std::function<bool(const QString &)> &isKnown)
{
    for (const QString &candidate :
        { name, canonicalizedLocale(name), shortLocale(name), QStringLiteral("fallback") }) {
        if (isKnown(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace kestrane::intl
