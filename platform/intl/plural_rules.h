#pragma once
// Choice of a plural form by the CLDR cardinal plural rules (from ICU).

#include <QString>

namespace kestrane::intl
{

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The CLDR cardinal category of `count` in the locale `localeName`. The rules are found by the
// locale-name resolution against the locales ICU knows; a name that resolves to none of them
// has a rule that always answers Other.
PluralCategory pluralCategory(double count, const QString &localeName);

// The forms that a plural message offers besides its other form.
struct PluralFormsGiven {
    bool zero = false;
    bool one = false;
};

enum class PluralForm { Zero, One, Other };

// Which form a message shows for `count`: the zero form for a count of exactly 0, the one form
// for exactly 1, and otherwise the form of the count's CLDR category, falling back to the other
// form where the message has none.
//
// Messages use their zero form as the text for "none" (often the empty text), so it is kept for
// the count 0 alone: a count that the rule places in category zero without being 0 (Latvian 10,
// 11 to 19, 20, 30 ...) takes the other form, which shows the count.
PluralForm choosePluralForm(double count, PluralFormsGiven given, const QString &localeName);

} // namespace kestrane::intl
