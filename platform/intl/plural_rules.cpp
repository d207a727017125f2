/*
 * Chooses the text form for a count by asking ICU for the plural category of the locale.
 * choosePluralForm() tests exact 0 and 1 first and turns to pluralCategory() only when a one form
 * exists. Rules are created once per name and kept for the life of the process.
 */
#include "intl/plural_rules.h"

#include "intl/locale_names.h"

#include <QHash>
#include <QSet>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/uloc.h>

#include <memory>

namespace kestrane::intl
{
namespace
{

const QSet<QString> &icuLocales()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        const int32_t count = uloc_countAvailable();
        for (int32_t i = 0; i < count; ++i)
            set.insert(QString::fromLatin1(uloc_getAvailable(i)));
        return set;
    }();
    return names;
}

// Rules by resolved locale name; a null entry stands for the rule that always answers Other.
const icu::PluralRules *rulesFor(const QString &localeName)
{
    // The key is the name as passed in, so two spellings of one locale get separate entries.
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    if (const auto it = cache.constFind(localeName); it != cache.constEnd())
        return it->get();
    std::shared_ptr<icu::PluralRules> rules;
    const std::optional<QString> resolved = verifiedLocale(
        localeName, [](const QString &name) { return icuLocales().contains(name); });
    if (resolved) {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray id = resolved->toLatin1();
        rules.reset(icu::PluralRules::forLocale(icu::Locale(id.constData()), status));
        // A failure leaves a null entry, which pluralCategory() answers with Other.
        if (U_FAILURE(status))
            rules.reset();
    }
    // Stored even when null, so an unknown locale is resolved only once. The entry also keeps the
    // returned pointer alive.
    cache.insert(localeName, rules);
    return rules.get();
}

} // namespace

PluralCategory pluralCategory(double count, const QString &localeName)
{
    const icu::PluralRules *rules = rulesFor(localeName);
    if (!rules)
        return PluralCategory::Other;
    const icu::UnicodeString keyword = rules->select(count);
    if (keyword == icu::UnicodeString(u"zero"))
        return PluralCategory::Zero;
    if (keyword == icu::UnicodeString(u"one"))
        return PluralCategory::One;
    if (keyword == icu::UnicodeString(u"two"))
        return PluralCategory::Two;
    if (keyword == icu::UnicodeString(u"few"))
        return PluralCategory::Few;
    if (keyword == icu::UnicodeString(u"many"))
        return PluralCategory::Many;
    return PluralCategory::Other;
}

PluralForm choosePluralForm(double count, PluralFormsGiven given, const QString &localeName)
{
    // Exact 0 and 1 win over the locale's rules. Latvian 21 reaches the category test and gets
    // One, while few, many and the other categories end in Other.
    if (count == 0 && given.zero)
        return PluralForm::Zero;
    if (count == 1 && given.one)
        return PluralForm::One;
    if (given.one && pluralCategory(count, localeName) == PluralCategory::One)
        return PluralForm::One;
    return PluralForm::Other;
}

} // namespace kestrane::intl
