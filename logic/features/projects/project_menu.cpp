#include "features/projects/project_menu.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace kestrane::projects
{

QString toString(MenuChoice choice)
{
    switch (choice) {
    case MenuChoice::archive:
        return QStringLiteral("MenuChoice.archive");
    case MenuChoice::restore:
        return QStringLiteral("MenuChoice.restore");
    case MenuChoice::leave:
        return QStringLiteral("MenuChoice.leave");
    case MenuChoice::remove:
        return QStringLiteral("MenuChoice.delete");
    }
    return {};
}

QList<MenuChoice> menuChoices(const Project &project, const QString &uid, const QString &demoUserId)
{
    const bool admin = project.admins.contains(uid);
    const bool archived = project.deletedOn.has_value();
    const bool demo = uid == demoUserId;
    QList<MenuChoice> choices;
    if (admin && !archived)
        choices.append(MenuChoice::archive);
    if (admin && archived)
        choices.append(MenuChoice::restore);
    if ((!admin && !demo) || (admin && project.admins.size() > 1))
        choices.append(MenuChoice::leave);
    if (admin)
        choices.append(MenuChoice::remove);
    return choices;
}

QString formatCardDate(const utils::DateTime &date, const QString &localeName)
{
    const QByteArray name = localeName.toUtf8();
    const icu::Locale locale(name.constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return date.toLocal().toQDateTime().date().toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(u"yMMMd", status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return date.toLocal().toQDateTime().date().toString(Qt::ISODate);
    icu::UnicodeString out;
    format.format(UDate(date.millisecondsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace kestrane::projects
