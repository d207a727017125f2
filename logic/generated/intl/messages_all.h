#pragma once
// The registry of the nine message catalogs ("da", "de", "de_CH", "en", "es", "et", "fr", "it",
// "lv"): finds a catalog by locale name and registers it with the message lookup.

#include "intl/message_catalog.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrane::messages
{

// The nine locale names, in the order of the registry.
const QStringList &catalogLocaleNames();

// The catalog whose locale name equals `localeName` exactly; null for any other name. A catalog is
// read from the application's resources on first use and then kept for the life of the process.
const intl::MessageCatalog *findExact(const QString &localeName);
bool messagesExistFor(const QString &localeName);
// The catalog of the name after locale-name resolution against the nine names, or null.
const intl::MessageCatalog *findGeneratedMessagesFor(const QString &localeName);

// Registers the catalog of `localeName` (after resolution) with the message lookup, installing the
// lookup first if needed; completes with false, registering nothing, when no catalog fits.
QCoro::Task<bool> initializeMessages(QString localeName);

// The support contact address the texts name (the setting "supportAddress").
QString supportContactAddress();

// The values that catalog texts refer to as {@name}.
std::optional<QString> catalogReference(const QString &name);

} // namespace kestrane::messages
