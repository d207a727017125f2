#pragma once
// Locale names as the message lookup writes them ("en", "de_CH", "zh_Hant") and the resolution of a
// name against a set of known names.

#include <QString>

#include <functional>
#include <optional>

namespace kestrane::intl
{

// "C" becomes "en_ISO"; a name of at least five characters whose third character is "-" or "_"
// becomes its first two characters, "_" and the rest, the rest upper-cased when it is at most
// three characters long ("de-ch" -> "de_CH", "zh_Hant" stays). Any other name stays as it is.
QString canonicalizedLocale(const QString &name);

// The first two characters, lower-cased; a name shorter than two characters stays as it is.
QString shortLocale(const QString &name);

// The first of the name, its canonical form, its short form and "fallback" that `isKnown`
// accepts, or nothing when it accepts none of them.
std::optional<QString> verifiedLocale(
    const QString &name, const std::function<bool(const QString &)> &isKnown);

} // namespace kestrane::intl
