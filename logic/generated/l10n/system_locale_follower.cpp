/*
 * Loads other texts when the application reports a change of the system's locale. The constructor
 * hooks the object into the application as an event filter, so the application object must exist
 * by then. eventFilter hands the matching event to follow(), which resolves the preferred locales
 * and loads the result if it is new.
 */
#include "generated/l10n/system_locale_follower.h"

#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_names.h"
#include "intl/message_lookup.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrane::l10n
{

SystemLocaleFollower::SystemLocaleFollower(PreferredLocales preferred, QObject *parent)
    : QObject(parent)
    , m_preferred(std::move(preferred))
{
    if (!m_preferred)
        m_preferred = [] { return intl::systemPreferredLocales(); };
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

SystemLocaleFollower::~SystemLocaleFollower()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void SystemLocaleFollower::follow()
{
    const intl::LocaleId locale = AppLocalizationDelegate::resolve(m_preferred());
    // Built exactly as S::load builds it, so the two names can be compared: after de_DE has loaded
    // "de", de_AT changes nothing.
    const QString name = intl::canonicalizedLocale(S::localeNameOf(locale));
    if (intl::defaultLocale() == name)
        return;
    // Every loader completes at once: the texts have changed when this returns.
    auto load = S::load(locale);
    (void)load;
}

bool SystemLocaleFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        follow();
    return QObject::eventFilter(watched, event);
}

} // namespace kestrane::l10n
