/*
 * Decides which locale the texts are loaded in and passes the loading on to S. Two lists are in
 * play: isSupported goes by the full list, while resolve chooses from the shorter offered list
 * derived from it. The system's preferences take the same path through resolve, and
 * currentOrSystemTexts uses that result when no texts are loaded yet.
 */
#include "generated/l10n/app_localization_delegate.h"

#include <algorithm>
#include <stdexcept>

namespace kestrane::l10n
{

const QList<intl::LocaleId> &AppLocalizationDelegate::supportedLocales()
{
    static const QList<intl::LocaleId> locales = {
        intl::LocaleId(QStringLiteral("en")),
        intl::LocaleId(QStringLiteral("da")),
        intl::LocaleId(QStringLiteral("de")),
        intl::LocaleId(QStringLiteral("de"), QString(), QStringLiteral("CH")),
        intl::LocaleId(QStringLiteral("es")),
        intl::LocaleId(QStringLiteral("et")),
        intl::LocaleId(QStringLiteral("fr")),
        intl::LocaleId(QStringLiteral("it")),
        intl::LocaleId(QStringLiteral("lv")),
    };
    return locales;
}

QList<intl::LocaleId> AppLocalizationDelegate::offeredLocales()
{
    QList<intl::LocaleId> offered;
    // The filter goes by language, so Swiss German stays along with German, and the order of the
    // supported list is kept. Nine locales less four leaves five.
    for (const intl::LocaleId &locale : supportedLocales()) {
        const QString &language = locale.languageCode();
        if (language == QLatin1String("es") || language == QLatin1String("lv")
            || language == QLatin1String("da")
            || intl::currentLanguageCode(language) == QLatin1String("et"))
            continue;
        offered.append(locale);
    }
    return offered;
}

intl::LocaleId AppLocalizationDelegate::resolve(const QList<intl::LocaleId> &preferred)
{
    return intl::resolveLocale(preferred, offeredLocales());
}

intl::LocaleId AppLocalizationDelegate::resolveSystemLocale()
{
    return resolve(intl::systemPreferredLocales());
}

std::shared_ptr<S> AppLocalizationDelegate::currentOrSystemTexts()
{
    try {
        return S::current();
    } catch (const std::logic_error &) {
    }
    // The task is not awaited: a QCoro task starts running when it is called, so a load that never
    // suspends is finished by the next statement.
    auto load = S::load(resolveSystemLocale());
    (void)load;
    return S::current();
}

bool AppLocalizationDelegate::isSupported(const intl::LocaleId &locale) const
{
    // Spanish, for example, gives true here although resolve never picks it.
    const QString language = intl::currentLanguageCode(locale.languageCode());
    return std::any_of(supportedLocales().begin(), supportedLocales().end(),
        [&language](const intl::LocaleId &s) { return s.languageCode() == language; });
}

QCoro::Task<std::shared_ptr<S>> AppLocalizationDelegate::load(intl::LocaleId locale) const
{
    return S::load(std::move(locale));
}

} // namespace kestrane::l10n
