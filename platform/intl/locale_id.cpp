/*
 * Turns locale names into language, script and country codes and picks a supported locale for a
 * list of preferred ones. fromName normalises case and hands the codes to the constructor, which
 * swaps deprecated ones for their current form, so different spellings of one locale compare
 * equal. systemPreferredLocales builds such values from the system's list, and resolveLocale
 * compares them by their codes, in order of preference. The replacement tables are built on first
 * use and shared by later calls.
 */
#include "intl/locale_id.h"

#include <QHash>
#include <QLocale>

namespace kestrane::intl
{
namespace
{

// Keys are lower-case and lookups are exact, so a code has to be lower-cased first: IW would come
// back unchanged.
const QHash<QString, QString> &deprecatedLanguages()
{
    static const QHash<QString, QString> map = [] {
        static const char *const pairs[][2] = {
            { "in", "id" },
            { "iw", "he" },
            { "ji", "yi" },
            { "jw", "jv" },
            { "mo", "ro" },
            { "aam", "aas" },
            { "adp", "dz" },
            { "aue", "ktz" },
            { "ayx", "nun" },
            { "bgm", "bcg" },
            { "bjd", "drl" },
            { "ccq", "rki" },
            { "cjr", "mom" },
            { "cka", "cmr" },
            { "cmk", "xch" },
            { "coy", "pij" },
            { "cqu", "quh" },
            { "drh", "khk" },
            { "drw", "prs" },
            { "gav", "dev" },
            { "gfx", "vaj" },
            { "ggn", "gvr" },
            { "gti", "nyc" },
            { "guv", "duz" },
            { "hrr", "jal" },
            { "ibi", "opa" },
            { "ilw", "gal" },
            { "jeg", "oyb" },
            { "kgc", "tdf" },
            { "kgh", "kml" },
            { "koj", "kwv" },
            { "krm", "bmf" },
            { "ktr", "dtp" },
            { "kvs", "gdj" },
            { "kwq", "yam" },
            { "kxe", "tvd" },
            { "kzj", "dtp" },
            { "kzt", "dtp" },
            { "lii", "raq" },
            { "lmm", "rmx" },
            { "meg", "cir" },
            { "mst", "mry" },
            { "mwj", "vaj" },
            { "myt", "mry" },
            { "nad", "xny" },
            { "ncp", "kdz" },
            { "nnx", "ngv" },
            { "nts", "pij" },
            { "oun", "vaj" },
            { "pcr", "adx" },
            { "pmc", "huw" },
            { "pmu", "phr" },
            { "ppa", "bfy" },
            { "ppr", "lcq" },
            { "pry", "prt" },
            { "puz", "pub" },
            { "sca", "hle" },
            { "skk", "oyb" },
            { "tdu", "dtp" },
            { "thc", "tpo" },
            { "thx", "oyb" },
            { "tie", "ras" },
            { "tkk", "twm" },
            { "tlw", "weo" },
            { "tmp", "tyj" },
            { "tne", "kak" },
            { "tnf", "prs" },
            { "tsf", "taj" },
            { "uok", "ema" },
            { "xba", "cax" },
            { "xia", "acn" },
            { "xkh", "waw" },
            { "xsj", "suj" },
            { "ybd", "rki" },
            { "yma", "lrr" },
            { "ymt", "mtm" },
            { "yos", "zom" },
            { "yuu", "yug" },
        };
        QHash<QString, QString> m;
        for (const auto &pair : pairs)
            m.insert(QLatin1String(pair[0]), QLatin1String(pair[1]));
        return m;
    }();
    return map;
}

// Keys are upper-case here; fromName upper-cases a country before it is looked up.
const QHash<QString, QString> &deprecatedCountries()
{
    static const QHash<QString, QString> map = {
        { QStringLiteral("BU"), QStringLiteral("MM") },
        { QStringLiteral("DD"), QStringLiteral("DE") },
        { QStringLiteral("FX"), QStringLiteral("FR") },
        { QStringLiteral("TP"), QStringLiteral("TL") },
        { QStringLiteral("YD"), QStringLiteral("YE") },
        { QStringLiteral("ZR"), QStringLiteral("CD") },
    };
    return map;
}

// Only ASCII letters count, unlike QChar::isLetter, which also accepts letters such as ä. An empty
// view gives false.
bool isAlpha(QStringView s)
{
    for (const QChar c : s) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return !s.isEmpty();
}

bool isDigits(QStringView s)
{
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !s.isEmpty();
}

} // namespace

// The code is its own default, so an unknown or empty one comes back unchanged. A replacement is
// not looked up again.
QString currentLanguageCode(const QString &code)
{
    return deprecatedLanguages().value(code, code);
}

QString currentCountryCode(const QString &code)
{
    return deprecatedCountries().value(code, code);
}

// The script is stored as given. No case is changed here, so a direct caller has to pass the
// language in lower case and the country in upper case for the replacements to apply.
LocaleId::LocaleId(
    const QString &languageCode, const QString &scriptCode, const QString &countryCode)
    : m_language(currentLanguageCode(languageCode))
    , m_script(scriptCode)
    , m_country(currentCountryCode(countryCode))
{
}

// Reads subtags by position and shape and stops at the first that fits nothing. In zh-hant-tw, zh
// is the language, hant has four letters and becomes Hant, and tw has two and becomes TW. In
// en-US-posix, posix has five letters, so reading ends with en and US.
LocaleId LocaleId::fromName(QStringView name)
{
    QString language;
    QString script;
    QString country;
    const QString normalised = name.toString().replace(QLatin1Char('_'), QLatin1Char('-'));
    // The views point into normalised, which has to stay alive and unchanged while the loop runs.
    const QList<QStringView> subtags = QStringView(normalised).split(QLatin1Char('-'));
    for (qsizetype i = 0; i < subtags.size(); ++i) {
        const QStringView tag = subtags.at(i);
        if (i == 0) {
            language = tag.toString().toLower();
        } else if (script.isEmpty() && country.isEmpty() && tag.size() == 4 && isAlpha(tag)) {
            // A script is accepted only before a country; a four-letter subtag after the country
            // ends the loop.
            script = tag.left(1).toString().toUpper() + tag.mid(1).toString().toLower();
        } else if (country.isEmpty()
            && ((tag.size() == 2 && isAlpha(tag)) || (tag.size() == 3 && isDigits(tag)))) {
            country = tag.toString().toUpper();
        } else {
            break; // variants and extensions play no part in choosing texts
        }
    }
    return LocaleId(language, script, country);
}

LocaleId LocaleId::fromQLocale(const QLocale &locale)
{
    // QLocale fills in a script for every locale; only the one its name spells out counts.
    return fromName(locale.bcp47Name().isEmpty() ? locale.name() : locale.bcp47Name());
}

QString LocaleId::toString() const
{
    QString name = m_language;
    if (!m_script.isEmpty())
        name += QLatin1Char('_') + m_script;
    if (!m_country.isEmpty())
        name += QLatin1Char('_') + m_country;
    return name;
}

LocaleId resolveLocale(const QList<LocaleId> &preferred, const QList<LocaleId> &supported)
{
    // Leaves early with an empty locale, so that supported.first() at the end has an element to
    // return.
    if (supported.isEmpty())
        return {};
    // Takes the first match, so the order of the supported list breaks ties. The pointer leads
    // into that list.
    auto find = [&supported](auto &&matches) -> const LocaleId * {
        for (const LocaleId &candidate : supported) {
            if (matches(candidate))
                return &candidate;
        }
        return nullptr;
    };
    const LocaleId *languageMatch = nullptr;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const LocaleId &user = preferred.at(i);
        if (const LocaleId *m = find([&](const LocaleId &s) { return s == user; }))
            return *m;
        // An empty script must be skipped, or it would equal that of a supported locale without
        // one. With zh and zh_Hant_TW supported, zh-TW would then stop at zh and never reach the
        // country check that finds zh_Hant_TW.
        if (!user.scriptCode().isEmpty()) {
            if (const LocaleId *m = find([&](const LocaleId &s) {
                    return s.languageCode() == user.languageCode()
                        && s.scriptCode() == user.scriptCode();
                }))
                return *m;
        }
        if (!user.countryCode().isEmpty()) {
            if (const LocaleId *m = find([&](const LocaleId &s) {
                    return s.languageCode() == user.languageCode()
                        && s.countryCode() == user.countryCode();
                }))
                return *m;
        }
        // A language match held from the entry before wins here, once this entry has failed to
        // find a closer one. With fr as the only French locale supported, fr-CA, fr-CH, it returns
        // fr at the second entry.
        if (languageMatch)
            return *languageMatch;
        if (const LocaleId *m
            = find([&](const LocaleId &s) { return s.languageCode() == user.languageCode(); })) {
            languageMatch = m;
            const bool nextHasSameLanguage = i + 1 < preferred.size()
                && preferred.at(i + 1).languageCode() == user.languageCode();
            // Only the first entry returns its language match at once. A later one is held for one
            // more entry even if the next language differs: with fr and de_CH supported, pt-BR,
            // fr-FR, de-CH gives de_CH.
            if (i == 0 && !nextHasSameLanguage)
                return *languageMatch;
        }
    }
    return languageMatch ? *languageMatch : supported.first();
}

QList<LocaleId> systemPreferredLocales()
{
    const QLocale system = QLocale::system();
    QList<LocaleId> preferred;
    for (const QString &name : system.uiLanguages()) {
        const LocaleId locale = LocaleId::fromName(name);
        // Duplicates are judged after parsing, so de-CH and de_CH count as one and the earlier
        // keeps its place.
        if (!locale.languageCode().isEmpty() && !preferred.contains(locale))
            preferred.append(locale);
    }
    if (preferred.isEmpty())
        preferred.append(LocaleId::fromQLocale(system));
    return preferred;
}

} // namespace kestrane::intl
