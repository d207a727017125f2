#pragma once
// The localisation delegate of the texts: which locales they support and how a locale is loaded.

#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace kestrane::l10n
{

class AppLocalizationDelegate
{
public:
    // English, Danish, German, Swiss German, Spanish, Estonian, French, Italian, Latvian.
    static const QList<intl::LocaleId> &supportedLocales();

    // The locales the application offers: the supported ones less Spanish, Latvian, Danish and
    // Estonian, that is English, German, Swiss German, French and Italian.
    static QList<intl::LocaleId> offeredLocales();

    // The offered locale for the user's preferred locales (English when none matches).
    static intl::LocaleId resolve(const QList<intl::LocaleId> &preferred);
    // The offered locale for the system's preferred locales: the one the texts are loaded for.
    static intl::LocaleId resolveSystemLocale();
    // The loaded texts; when nothing has loaded them yet, those of resolveSystemLocale() (every
    // loader completes at once), so that a screen reading them never ends the program.
    static std::shared_ptr<S> currentOrSystemTexts();

    // True when the locale's language is that of a supported locale; script and country play no
    // part.
    bool isSupported(const intl::LocaleId &locale) const;

    QCoro::Task<std::shared_ptr<S>> load(intl::LocaleId locale) const;

    // A new delegate never causes the texts of the current locale to be loaded again.
    bool shouldReload(const AppLocalizationDelegate &) const { return false; }
};

} // namespace kestrane::l10n
