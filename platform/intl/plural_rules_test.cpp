/*
 * Table-driven checks of the two plural functions. The first test pins the CLDR category of whole
 * counts, the second that of a decimal count, and the third the form a message ends up showing. In
 * both tables, entry i of a row is the answer for counts[i], so a change to the counts means a
 * change to each row as well.
 */
#include "intl/plural_rules.h"

#include <gtest/gtest.h>

using namespace kestrane::intl;

namespace
{

constexpr PluralCategory Z = PluralCategory::Zero;
constexpr PluralCategory O = PluralCategory::One;
constexpr PluralCategory X = PluralCategory::Other;

} // namespace

TEST(PluralRules, CardinalCategoriesOfTheNineLocales)
{
    // The counts are picked by how they end: 21 and 101 end in 1, while 11 and 111 end in 11.
    // Latvian places the first pair in category one and the second pair in category zero; English
    // and German place all four in other.
    const int counts[] = { 0, 1, 2, 5, 11, 21, 101, 111 };
    struct Case {
        const char *locale;
        PluralCategory expected[8];
    };
    // French is the row where 0 falls in category one. The last two names match no ICU locale, so
    // even the count 1 gives Other there.
    const Case cases[] = {
        { "en", { X, O, X, X, X, X, X, X } },
        { "en_US", { X, O, X, X, X, X, X, X } },
        { "de", { X, O, X, X, X, X, X, X } },
        { "de_CH", { X, O, X, X, X, X, X, X } },
        { "et", { X, O, X, X, X, X, X, X } },
        { "it", { X, O, X, X, X, X, X, X } },
        { "da", { X, O, X, X, X, X, X, X } },
        { "es", { X, O, X, X, X, X, X, X } },
        { "fr", { O, O, X, X, X, X, X, X } },
        { "lv", { Z, O, X, X, Z, O, O, Z } },
        { "xx_YY", { X, X, X, X, X, X, X, X } },
        { "C", { X, X, X, X, X, X, X, X } },
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 8; ++i) {
            // The same expectation runs 96 times (12 locales by 8 counts), so the trace is what
            // tells which pair failed.
            SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(counts[i]));
            EXPECT_EQ(pluralCategory(counts[i], QString::fromUtf8(c.locale)), c.expected[i]);
        }
    }
}

TEST(PluralRules, DecimalCountsFollowTheLocale)
{
    // The same 1.5 differs by rule: French takes a number whose integer part is 0 or 1 as one,
    // Danish also accepts a fraction with such an integer part, and English wants exactly 1
    // without decimals.
    EXPECT_EQ(pluralCategory(1.5, QStringLiteral("da")), PluralCategory::One);
    EXPECT_EQ(pluralCategory(1.5, QStringLiteral("fr")), PluralCategory::One);
    EXPECT_EQ(pluralCategory(1.5, QStringLiteral("en")), PluralCategory::Other);
}

TEST(PluralRules, FormChoice)
{
    using F = PluralForm;
    const int counts[] = { 0, 1, 2, 5, 11, 21, 101, 111 };
    struct Case {
        const char *locale;
        // In the rows below, the first flag is the zero form and the second the one form.
        PluralFormsGiven given;
        PluralForm expected[8];
    };
    const Case cases[] = {
        // With all three forms: 0 the zero form, 1 the one form, the rest as the rule says.
        { "en", { true, true },
            { F::Zero, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        { "de_CH", { true, true },
            { F::Zero, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        { "fr", { true, true },
            { F::Zero, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        { "da", { true, true },
            { F::Zero, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        // Latvian 21 and 101 take the one form; 11 and 111 (category zero) the other form, since
        // the zero form is the text for none.
        { "lv", { true, true },
            { F::Zero, F::One, F::Other, F::Other, F::Other, F::One, F::One, F::Other } },
        // Without a zero form, French 0 is in category one.
        { "fr", { false, true },
            { F::One, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        { "en", { false, true },
            { F::Other, F::One, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
        { "lv", { false, false },
            { F::Other, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other, F::Other } },
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(counts[i]));
            EXPECT_EQ(
                choosePluralForm(counts[i], c.given, QString::fromUtf8(c.locale)), c.expected[i]);
        }
    }
}
