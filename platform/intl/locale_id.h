#pragma once
// A user-interface locale: a language code with an optional script code and an optional country
// code, in their current form (deprecated subtags replaced), and the toolkit's choice of one
// supported locale for a list of preferred ones.

#include <QList>
#include <QString>

class QLocale;

namespace kestrane::intl
{

// The current form of a language code: "iw" -> "he", "in" -> "id", "ji" -> "yi", "jw" -> "jv",
// "mo" -> "ro" and the deprecated three-letter codes of the language subtag registry.
QString currentLanguageCode(const QString &code);
// The current form of a country code: "BU" -> "MM", "DD" -> "DE", "FX" -> "FR", "TP" -> "TL",
// "YD" -> "YE", "ZR" -> "CD".
QString currentCountryCode(const QString &code);

class LocaleId
{
public:
    LocaleId() = default;
    explicit LocaleId(const QString &languageCode, const QString &scriptCode = {},
        const QString &countryCode = {});

    // Reads "de", "de_CH", "de-CH", "zh-Hant-TW" and the like; cases are normalised.
    static LocaleId fromName(QStringView name);
    // The locale's language, script (only where its name carries one) and country.
    static LocaleId fromQLocale(const QLocale &locale);

    const QString &languageCode() const { return m_language; }
    const QString &scriptCode() const { return m_script; }
    const QString &countryCode() const { return m_country; }

    // Language, script and country where present, joined by "_".
    QString toString() const;

    bool operator==(const LocaleId &) const = default;

private:
    QString m_language;
    QString m_script;
    QString m_country;
};

// The toolkit's standard resolution of the user's preferred locales against the supported ones:
// for each preferred locale in turn an exact match, then one of language and script, then one of
// language and country, then one of the language alone (deferred while the next preferred locale
// has the same language); when nothing matches, the first supported locale.
LocaleId resolveLocale(const QList<LocaleId> &preferred, const QList<LocaleId> &supported);

// The user's preferred locales as the system states them, most preferred first: the UI languages
// of the system locale (which follow LANGUAGE, LC_ALL, LC_MESSAGES and LANG), else the system
// locale itself.
QList<LocaleId> systemPreferredLocales();

} // namespace kestrane::intl
