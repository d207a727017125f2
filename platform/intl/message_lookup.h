#pragma once
// The message lookup of the process: the default locale, the table of registered catalogs and
// the lookup of a key's text in the catalog of the current locale, with the caller's English
// text as the fallback.
//
// Everything runs on the event loop of the main thread; nothing here is locked.

#include "intl/message_catalog.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kestrane::intl
{

// The process default locale; nothing until it is first set or read.
std::optional<QString> defaultLocale();
void setDefaultLocale(const QString &localeName);
// The default locale; while it is unset, "en_US", which the first read then fixes as the default.
QString currentLocale();

// Emits defaultLocaleChanged whenever the default locale is set.
class LocaleNotifier : public QObject
{
    Q_OBJECT
public:
    static LocaleNotifier *instance();

Q_SIGNALS:
    void defaultLocaleChanged(const QString &localeName);
};

// Until the lookup is installed every lookup returns the caller's English text.
bool messageLookupInstalled();
void installMessageLookup();

// Finds the catalog for a canonical locale name, or null.
using CatalogFinder = std::function<const MessageCatalog *(const QString &localeName)>;

// Whether a catalog is registered under exactly this name.
bool localeExists(const QString &localeName);
// Unless a catalog is registered under `localeName` already, asks `finder` for the catalog of the
// name's canonical form and registers it under the name and under the canonical form.
void addLocale(const QString &localeName, const CatalogFinder &finder);

// The text of `key` in the catalog of the current locale with these arguments, or `englishText`
// (with the arguments already in it) when the lookup is not installed, no catalog is registered
// for the current locale or its catalog lacks the key. No other catalog is consulted.
QString message(const QString &englishText, const QString &key, const QVariantList &arguments = {});

// The plural text of `key` for `count` in the catalog of the current locale. Without a catalog or
// key, one of the English forms given here, chosen by the English plural rules: the English
// texts follow English grammar whatever the current locale.
QString plural(qint64 count, const QString &key, const QString &englishOne,
    const QString &englishOther, const std::optional<QString> &englishZero);

// Test support: forgets the default locale, the registered catalogs and the installation.
void resetForTesting();

} // namespace kestrane::intl
