#pragma once
// The rich text of the sentence under the terms switch (the singleton ConsentTexts of the module
// "Kestrane").

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrane::onboarding
{

// "<agree> <b><a href="terms.md">terms</a></b> <and> <b><a href="privacy.md">privacy</a></b>."
// with the texts escaped, in Qt's styled-text form.
QString termsOfUseText(const QString &agreeTo, const QString &termsAndConditions,
    const QString &andThe, const QString &privacyPolicy);

class ConsentTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString termsOfUse(const QString &agreeTo, const QString &termsAndConditions,
        const QString &andThe, const QString &privacyPolicy) const
    {
        return termsOfUseText(agreeTo, termsAndConditions, andThe, privacyPolicy);
    }
};

} // namespace kestrane::onboarding
