/*
 * Keeps the process-wide lookup state in one Runtime and answers text requests from it. message()
 * and plural() ask catalogForCurrentLocale() for a catalog, format the key there and otherwise
 * fall back to the English text passed in. Catalogs enter through addLocale(), before or after
 * installMessageLookup(), but are consulted only once the lookup is installed.
 */
#include "intl/message_lookup.h"

#include "intl/locale_names.h"
#include "intl/plural_rules.h"

#include <QHash>

namespace kestrane::intl
{
namespace
{

struct Runtime {
    std::optional<QString> defaultLocale;
    bool installed = false;
    // The pointers are not owned: whoever supplies a catalog must keep it alive while it is
    // registered.
    QHash<QString, const MessageCatalog *> catalogs;
    // The current locale of the last lookup and the catalog (or null) it resolved to.
    std::optional<QString> cachedLocale;
    const MessageCatalog *cachedCatalog = nullptr;
};

Runtime &runtime()
{
    static Runtime r;
    return r;
}

const MessageCatalog *catalogForCurrentLocale()
{
    Runtime &r = runtime();
    if (!r.installed)
        return nullptr;
    const QString locale = currentLocale();
    // Comparing names means a changed default locale needs no explicit reset. A null catalog with
    // a matching name is a remembered miss.
    if (r.cachedLocale == locale)
        return r.cachedCatalog;
    const QString resolved = verifiedLocale(locale, [&r](const QString &name) {
        return r.catalogs.contains(name);
    }).value_or(locale);
    r.cachedLocale = locale;
    r.cachedCatalog = r.catalogs.value(resolved, nullptr);
    return r.cachedCatalog;
}

} // namespace

std::optional<QString> defaultLocale()
{
    return runtime().defaultLocale;
}

void setDefaultLocale(const QString &localeName)
{
    runtime().defaultLocale = localeName;
    // Emitted after the store, so a slot that calls currentLocale() sees the new name. Setting the
    // same name again also emits.
    Q_EMIT LocaleNotifier::instance()->defaultLocaleChanged(localeName);
}

QString currentLocale()
{
    Runtime &r = runtime();
    if (!r.defaultLocale)
        r.defaultLocale = QStringLiteral("en_US");
    return *r.defaultLocale;
}

LocaleNotifier *LocaleNotifier::instance()
{
    static LocaleNotifier notifier;
    return &notifier;
}

bool messageLookupInstalled()
{
    return runtime().installed;
}

void installMessageLookup()
{
    runtime().installed = true;
}

bool localeExists(const QString &localeName)
{
    return runtime().catalogs.contains(localeName);
}

void addLocale(const QString &localeName, const CatalogFinder &finder)
{
    Runtime &r = runtime();
    if (r.catalogs.contains(localeName))
        return;
    const QString canonical = canonicalizedLocale(localeName);
    // The finder sees the canonical name only; "de-ch" is requested as "de_CH". An entry already
    // held under the canonical name is replaced below.
    const MessageCatalog *catalog = finder(canonical);
    if (!catalog)
        return;
    r.catalogs.insert(localeName, catalog);
    r.catalogs.insert(canonical, catalog);
    // A lookup may have found nothing for a locale that this catalog now serves.
    r.cachedLocale.reset();
    r.cachedCatalog = nullptr;
}

QString message(const QString &englishText, const QString &key, const QVariantList &arguments)
{
    const MessageCatalog *catalog = catalogForCurrentLocale();
    if (!catalog)
        return englishText;
    return catalog->format(key, arguments, currentLocale()).value_or(englishText);
}

QString plural(qint64 count, const QString &key, const QString &englishOne,
    const QString &englishOther, const std::optional<QString> &englishZero)
{
    if (const MessageCatalog *catalog = catalogForCurrentLocale()) {
        if (auto text = catalog->format(key, { QVariant(count) }, currentLocale()))
            return *text;
    }
    // The one form is always given, so 1 yields englishOne; 0 yields englishZero only if the
    // caller passed it.
    switch (
        choosePluralForm(double(count), { englishZero.has_value(), true }, QStringLiteral("en"))) {
    case PluralForm::Zero:
        return *englishZero;
    case PluralForm::One:
        return englishOne;
    case PluralForm::Other:
        break;
    }
    return englishOther;
}

void resetForTesting()
{
    runtime() = Runtime {};
}

} // namespace kestrane::intl
