/*
 * Finds message catalogs among the program's JSON resources and keeps the parsed ones in a cache
 * shared by the whole process. A requested name goes through intl::verifiedLocale, which settles
 * on one of the listed names, and findExact then returns the catalog for that name.
 * initializeMessages hands findGeneratedMessagesFor to the lookup as a callback, so it parses
 * nothing itself. While a catalog is parsed, catalogReference supplies the values its texts refer
 * to.
 */
#include "generated/intl/messages_all.h"

#include "config/settings.h"
#include "intl/locale_names.h"
#include "intl/message_lookup.h"
#include "utils/loggers.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

#include <memory>

namespace kestrane::messages
{
namespace
{

Q_LOGGING_CATEGORY(lcMessages, utils::kMessageLookupLogger)

const QString kDefaultSupportAddress = QStringLiteral("support@kestrane.com");

// For example, "de_CH" gives ":/kestrane/intl/messages_de-CH.json", while "de" has no underscore
// and stays as it is.
QString resourcePath(const QString &localeName)
{
    // The Swiss German catalog's file is named with a hyphen, like its source.
    QString file = localeName;
    file.replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral(":/kestrane/intl/messages_%1.json").arg(file);
}

std::unique_ptr<intl::MessageCatalog> readCatalog(const QString &localeName)
{
    QFile file(resourcePath(localeName));
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcMessages) << "Message catalog" << localeName
                               << "is missing:" << file.errorString();
        return nullptr;
    }
    QString error;
    auto catalog = intl::MessageCatalog::fromJson(file.readAll(), catalogReference, &error);
    if (!catalog) {
        qCCritical(lcMessages) << "Message catalog" << localeName << "is unreadable:" << error;
        return nullptr;
    }
    // The name inside the file must have the underscore form: messages_de-CH.json has to call
    // itself "de_CH", or it is refused.
    if (catalog->localeName() != localeName) {
        qCCritical(lcMessages) << "Message catalog" << localeName << "names the locale"
                               << catalog->localeName();
        return nullptr;
    }
    return catalog;
}

// Each loader completes at once: every catalog is part of the program.
QCoro::Task<> loadLibrary(QString)
{
    co_return;
}

} // namespace

const QStringList &catalogLocaleNames()
{
    static const QStringList names = {
        QStringLiteral("da"),
        QStringLiteral("de"),
        QStringLiteral("de_CH"),
        QStringLiteral("en"),
        QStringLiteral("es"),
        QStringLiteral("et"),
        QStringLiteral("fr"),
        QStringLiteral("it"),
        QStringLiteral("lv"),
    };
    return names;
}

const intl::MessageCatalog *findExact(const QString &localeName)
{
    // Names outside the list stop here, so they neither log an error nor take up a cache entry.
    if (!catalogLocaleNames().contains(localeName))
        return nullptr;
    // Built once per locale on first use and never freed; a catalog that cannot be read stays
    // absent, so its locale shows the English texts.
    static QHash<QString, const intl::MessageCatalog *> catalogs;
    // A stored null counts as a hit, so a failed read is neither repeated nor logged again.
    if (const auto it = catalogs.constFind(localeName); it != catalogs.constEnd())
        return *it;
    const intl::MessageCatalog *catalog = readCatalog(localeName).release();
    catalogs.insert(localeName, catalog);
    return catalog;
}

bool messagesExistFor(const QString &localeName)
{
    // An exception counts as "no catalog", so this can serve as a plain yes-or-no test for
    // verifiedLocale.
    try {
        return findExact(localeName) != nullptr;
    } catch (...) {
        return false;
    }
}

const intl::MessageCatalog *findGeneratedMessagesFor(const QString &localeName)
{
    const std::optional<QString> resolved = intl::verifiedLocale(localeName, messagesExistFor);
    return resolved ? findExact(*resolved) : nullptr;
}

QCoro::Task<bool> initializeMessages(QString localeName)
{
    // This test goes by name alone and opens no file, unlike the one in findGeneratedMessagesFor,
    // which loads the catalog.
    const std::optional<QString> resolved = intl::verifiedLocale(
        localeName, [](const QString &name) { return catalogLocaleNames().contains(name); });
    if (!resolved)
        co_return false;
    co_await loadLibrary(*resolved);
    if (!intl::messageLookupInstalled())
        intl::installMessageLookup();
    intl::addLocale(*resolved, findGeneratedMessagesFor);
    co_return true;
}

QString supportContactAddress()
{
    return config::setting(QStringLiteral("supportAddress"), kDefaultSupportAddress);
}

std::optional<QString> catalogReference(const QString &name)
{
    if (name == QLatin1String("supportAddress"))
        return supportContactAddress();
    return std::nullopt;
}

} // namespace kestrane::messages
