#pragma once
// Keeps the texts in the system's language while the program runs: on every change of the
// system's locale (the application's QEvent::LocaleChange) the system's preferred locales are
// resolved against the offered ones again, and the texts of the result are loaded when it is
// another locale than the one loaded. Texts bound to `S` in QML follow at once.

#include "intl/locale_id.h"

#include <QList>
#include <QObject>

#include <functional>

namespace kestrane::l10n
{

class SystemLocaleFollower : public QObject
{
    Q_OBJECT
public:
    using PreferredLocales = std::function<QList<intl::LocaleId>()>;

    // preferred: the system's preferred locales, read at each change (unset: the system's own).
    explicit SystemLocaleFollower(PreferredLocales preferred = {}, QObject *parent = nullptr);
    ~SystemLocaleFollower() override;

    // Resolves and, when the locale is another one, loads it now.
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PreferredLocales m_preferred;
};

} // namespace kestrane::l10n
