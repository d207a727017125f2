/*
 * Supplies the toolkit's own texts from a fixed table keyed by locale name. Each getter of the QML
 * singleton asks intl for the current locale and passes it to materialTextsFor, which picks the
 * row. No text is stored in the object, so a change of the default locale only has to be announced
 * for bindings to read the new one.
 */
#include "generated/l10n/material_localizations.h"

#include "intl/locale_names.h"
#include "intl/message_lookup.h"

#include <QHash>
#include <QJSEngine>

#include <optional>

namespace kestrane::l10n
{
namespace
{

// Built on the first call and never changed afterwards, so references to its rows stay valid until
// the program ends.
const QHash<QString, MaterialTexts> &materialTable()
{
    static const QHash<QString, MaterialTexts> table = {
        { QStringLiteral("da"),
            { QStringLiteral("Se licenser"), QStringLiteral("Licenser"),
                QStringLiteral("Tilbage") } },
        { QStringLiteral("de"),
            { QStringLiteral("Lizenzen anzeigen"), QStringLiteral("Lizenzen"),
                QStringLiteral("Zurück") } },
        { QStringLiteral("de_CH"),
            { QStringLiteral("Lizenzen anzeigen"), QStringLiteral("Lizenzen"),
                QStringLiteral("Zurück") } },
        { QStringLiteral("en"),
            { QStringLiteral("View licenses"), QStringLiteral("Licenses"),
                QStringLiteral("Back") } },
        { QStringLiteral("es"),
            { QStringLiteral("Ver licencias"), QStringLiteral("Licencias"),
                QStringLiteral("Atrás") } },
        { QStringLiteral("et"),
            { QStringLiteral("Kuva litsentsid"), QStringLiteral("Litsentsid"),
                QStringLiteral("Tagasi") } },
        { QStringLiteral("fr"),
            { QStringLiteral("Afficher les licences"), QStringLiteral("Licences"),
                QStringLiteral("Retour") } },
        { QStringLiteral("it"),
            { QStringLiteral("Visualizza licenze"), QStringLiteral("Licenze"),
                QStringLiteral("Indietro") } },
        { QStringLiteral("lv"),
            { QStringLiteral("Skatīt licences"), QStringLiteral("Licences"),
                QStringLiteral("Atpakaļ") } },
    };
    return table;
}

} // namespace

const MaterialTexts &materialTextsFor(const QString &localeName)
{
    const QHash<QString, MaterialTexts> &table = materialTable();
    // The predicate tells verifiedLocale which names have a row: "fr_BE" has none, so its language
    // "fr" is taken.
    const std::optional<QString> known = intl::verifiedLocale(
        localeName, [&table](const QString &name) { return table.contains(name); });
    // The row "en" must stay in the table: the iterator is dereferenced without a check, and every
    // name without a match, such as "pt_BR", ends there.
    return *table.constFind(known.value_or(QStringLiteral("en")));
}

MaterialLocalizations::MaterialLocalizations(QObject *parent)
    : QObject(parent)
{
    // Signal is connected to signal, so a change is passed on without a slot in between. With this
    // object as receiver, the connection ends when it is destroyed.
    connect(intl::LocaleNotifier::instance(), &intl::LocaleNotifier::defaultLocaleChanged, this,
        &MaterialLocalizations::localeChanged);
}

MaterialLocalizations *MaterialLocalizations::create(QQmlEngine *, QJSEngine *jsEngine)
{
    // One per engine, owned by it.
    return new MaterialLocalizations(jsEngine);
}

QString MaterialLocalizations::viewLicensesButtonLabel() const
{
    return materialTextsFor(intl::currentLocale()).viewLicensesButtonLabel;
}

QString MaterialLocalizations::licensesPageTitle() const
{
    return materialTextsFor(intl::currentLocale()).licensesPageTitle;
}

QString MaterialLocalizations::backButtonTooltip() const
{
    return materialTextsFor(intl::currentLocale()).backButtonTooltip;
}

} // namespace kestrane::l10n
