/*
 * Turns the browser's records into what its grids draw. Each list model passes its base a key
 * function and a table of role readers, so titles are worked out from the record when a role is
 * read and are not stored. Clip titles go through clipTitle(), day titles through dayTitle() in
 * the locale that localeOr() settles on. Only the clip model keeps a value of its own beside the
 * rows, the circled flag that setClips() brings up to date.
 */
#include "features/browser/browser_models.h"

#include "intl/date_format.h"
#include "intl/message_lookup.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace kestrane::browser
{

QString clipTitle(const ClipBasic &clip)
{
    // Without a usable scene, shot and take are ignored even when they are set.
    if (clip.scene.isEmpty() || clip.scene == QLatin1String("?"))
        return clip.name;
    QStringList parts;
    // Pointers, because a braced list of strings would copy all three.
    for (const QString *part : { &clip.scene, &clip.shot, &clip.take })
        if (!part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(" - "));
}

QString dayTitle(const QString &date, const QString &localeName)
{
    QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    // Text such as "20231345" (month 13) fails both patterns and is returned unchanged.
    if (!day.isValid())
        day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        return date;
    // The day's first moment in the system's time zone, which need not be 00:00 where a clock
    // change skips midnight.
    const qint64 ms = day.startOfDay().toMSecsSinceEpoch();
    if (auto text = intl::formatSkeleton(ms, QStringLiteral("MMMEd"), localeName))
        return *text;
    return date;
}

double cellAspectRatio(const projects::Project &project, bool twoDecimals)
{
    const double ratio = project.aspectRatioThumbnails.value_or(project.aspectRatio);
    if (!twoDecimals)
        return ratio;
    // Rounds by way of text: 2.3999 becomes "2.40" and then 2.4.
    return QString::number(ratio, 'f', 2).toDouble();
}

namespace
{

QString localeOr(const std::function<QString()> &localeName)
{
    // Calling an empty std::function would throw, so it is tested first; an empty name also falls
    // back to the current locale.
    if (localeName) {
        const QString name = localeName();
        if (!name.isEmpty())
            return name;
    }
    return intl::currentLocale();
}

// A role's value of the clip a row shows.
template <typename Value> auto clipRole(Value (*value)(const ClipBasic &))
{
    // Dereferences the record, so the list must not hold a null clip.
    return [value](const SharedClip &c) { return QVariant(value(*c)); };
}

} // namespace

// The unary plus turns each lambda into a function pointer; without it clipRole() could not deduce
// its Value type.
ClipListModel::ClipListModel(QObject *parent)
    : RecordListModel<SharedClip>(
        +[](const SharedClip &c) -> const QString & { return c->name; },
        {
            { "name", clipRole(+[](const ClipBasic &c) { return c.name; }) },
            { "title", clipRole(+[](const ClipBasic &c) { return clipTitle(c); }) },
            { "thumb", clipRole(+[](const ClipBasic &c) { return c.thumb; }) },
            { "circled", clipRole(+[](const ClipBasic &c) { return c.circled; }) },
            { "scene", clipRole(+[](const ClipBasic &c) { return c.scene; }) },
            { "camera",
                clipRole(+[](const ClipBasic &c) { return c.camera.value_or(QString()); }) },
            { "date", clipRole(+[](const ClipBasic &c) { return c.date; }) },
        },
        parent)
{
}

void ClipListModel::setClips(const ClipList &clips)
{
    // The rows change before the flag, so whoever handles anyCircledChanged already finds the new
    // list. An empty list gives false.
    setItems(clips.records());
    const bool any
        = std::any_of(clips.cbegin(), clips.cend(), [](const ClipBasic &c) { return c.circled; });
    if (any != m_anyCircled) {
        m_anyCircled = any;
        Q_EMIT anyCircledChanged();
    }
}

// The title reader keeps its own copy of `localeName` and asks it at every read, so a later read
// follows a changed locale.
DateListModel::DateListModel(std::function<QString()> localeName, QObject *parent)
    : RecordListModel<Date>(
        +[](const Date &d) -> const QString & { return d.date; },
        {
            { "date", [](const Date &d) { return QVariant(d.date); } },
            { "title",
                [localeName](
                    const Date &d) { return QVariant(dayTitle(d.date, localeOr(localeName))); } },
            { "preview", [](const Date &d) { return QVariant(d.preview); } },
            { "count", [](const Date &d) { return QVariant(d.count); } },
            { "cameras", [](const Date &d) { return QVariant(d.cameras); } },
        },
        parent)
{
}

// The title repeats the name, which gives scene cards the same title role as day cards.
SceneListModel::SceneListModel(QObject *parent)
    : RecordListModel<Scene>(
        +[](const Scene &s) -> const QString & { return s.name; },
        {
            { "name", [](const Scene &s) { return QVariant(s.name); } },
            { "title", [](const Scene &s) { return QVariant(s.name); } },
            { "preview", [](const Scene &s) { return QVariant(s.preview); } },
            { "count", [](const Scene &s) { return QVariant(s.count); } },
            { "cameras", [](const Scene &s) { return QVariant(s.cameras); } },
        },
        parent)
{
}

} // namespace kestrane::browser
