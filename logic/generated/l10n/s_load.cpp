// Loading the texts of a locale and the ways to reach the loaded accessor object.

#include "generated/intl/messages_all.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_names.h"
#include "intl/message_lookup.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>

#include <stdexcept>

namespace kestrane::l10n
{
namespace
{

std::shared_ptr<S> &currentInstance()
{
    static std::shared_ptr<S> instance;
    return instance;
}

bool hasLocalizationScope(const QObject *context)
{
    for (const QObject *o = context; o; o = o->parent()) {
        if (qmlContext(o) || qmlEngine(o))
            return true;
    }
    return false;
}

} // namespace

std::shared_ptr<S> S::current()
{
    if (!currentInstance())
        throw std::logic_error("S.current was read before the texts of a locale were loaded");
    return currentInstance();
}

std::shared_ptr<S> S::maybeOf(const QObject *context)
{
    if (!hasLocalizationScope(context))
        return nullptr;
    return currentInstance();
}

std::shared_ptr<S> S::of(const QObject *context)
{
    std::shared_ptr<S> s = maybeOf(context);
    if (!s)
        throw std::logic_error("S.of was called outside a localisation scope");
    return s;
}

QString S::localeNameOf(const intl::LocaleId &locale)
{
    return locale.countryCode().isEmpty() ? locale.languageCode() : locale.toString();
}

QCoro::Task<std::shared_ptr<S>> S::load(intl::LocaleId locale)
{
    const QString name = intl::canonicalizedLocale(localeNameOf(locale));
    // The catalog is registered before the default locale changes, so the first text fetched in
    // the new locale already comes from it. Whether a catalog was found does not matter here.
    co_await messages::initializeMessages(name);
    intl::setDefaultLocale(name);
    auto s = std::make_shared<S>();
    currentInstance() = s;
    co_return s;
}

void S::resetCurrentForTesting()
{
    currentInstance().reset();
}

} // namespace kestrane::l10n
