#pragma once
// Loads the English texts (l10n::S::current()) for tests that read the catalog.

#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"

#include <QCoreApplication>

namespace kestrane::test_support
{

inline void loadEnglishTexts()
{
    auto loading = l10n::S::load(intl::LocaleId(QStringLiteral("en")));
    while (!loading.isReady())
        QCoreApplication::processEvents();
}

} // namespace kestrane::test_support
