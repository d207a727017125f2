#pragma once
// The toolkit's own texts of its standard Material controls (the about dialog's licences button,
// the licences page's title, the back button) in the nine locales of the catalogs. They are not
// the application's texts and have no keys in its catalogs; they follow the same default locale.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrane::l10n
{

struct MaterialTexts {
    QString viewLicensesButtonLabel;
    QString licensesPageTitle;
    QString backButtonTooltip;
};

// The texts of the locale name ("de_CH", "de-CH", "de", "fr_BE"...): the locale's own, else its
// language's, else English.
const MaterialTexts &materialTextsFor(const QString &localeName);

// The texts of the current default locale for QML: the singleton MaterialLocalizations.
// Every property announces a change when the default locale changes.
class MaterialLocalizations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString viewLicensesButtonLabel READ viewLicensesButtonLabel NOTIFY localeChanged)
    Q_PROPERTY(QString licensesPageTitle READ licensesPageTitle NOTIFY localeChanged)
    Q_PROPERTY(QString backButtonTooltip READ backButtonTooltip NOTIFY localeChanged)

public:
    explicit MaterialLocalizations(QObject *parent = nullptr);
    static MaterialLocalizations *create(QQmlEngine *, QJSEngine *jsEngine);

    QString viewLicensesButtonLabel() const;
    QString licensesPageTitle() const;
    QString backButtonTooltip() const;

Q_SIGNALS:
    void localeChanged();
};

} // namespace kestrane::l10n
