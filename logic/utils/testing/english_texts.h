#pragma once
// Loads the English texts (l10n::S::current()) for tests that read the catalog, or those of
// another locale for tests of a translated screen.

#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"

#include <QCoreApplication>

namespace kestrane::test_support
{

inline void loadTexts(const QString &localeName)
{
    auto loading = l10n::S::load(intl::LocaleId::fromName(localeName));
    while (!loading.isReady())
        QCoreApplication::processEvents();
}

inline void loadEnglishTexts()
{
    loadTexts(QStringLiteral("en"));
}

} // namespace kestrane::test_support
