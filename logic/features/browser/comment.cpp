#include "features/browser/comment.h"

#include "utils/record_reader.h"
#include "utils/text_form.h"

#include <QHashFunctions>

namespace kestrane::browser
{

Comment::Comment(Fields fields)
    : d_(std::make_shared<const Fields>(std::move(fields)))
{
}

Comment Comment::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("Comment"), map);
    Fields f;
    f.id = r.optionalText(QStringLiteral("id"));
    f.userId = r.optionalText(QStringLiteral("userId"));
    f.firstName = r.requiredText(QStringLiteral("firstName"));
    f.lastName = r.optionalText(QStringLiteral("lastName"));
    f.email = r.optionalText(QStringLiteral("email"));
    f.avatar = r.optionalText(QStringLiteral("avatar"));
    f.date = r.optionalDate(QStringLiteral("date"));
    f.text = r.requiredText(QStringLiteral("text"));
    return Comment(std::move(f));
}

QVariantMap Comment::toJson() const
{
    return { { QStringLiteral("id"), utils::orNull(id()) },
        { QStringLiteral("userId"), utils::orNull(userId()) },
        { QStringLiteral("firstName"), firstName() },
        { QStringLiteral("lastName"), utils::orNull(lastName()) },
        { QStringLiteral("email"), utils::orNull(email()) },
        { QStringLiteral("avatar"), utils::orNull(avatar()) },
        { QStringLiteral("date"), utils::dateText(date()) }, { QStringLiteral("text"), text() } };
}

QString Comment::toString() const
{
    using utils::textOf;
    return utils::recordText("Comment{",
        { { "id", textOf(id()) }, { "userId", textOf(userId()) }, { "firstName", firstName() },
            { "lastName", textOf(lastName()) }, { "email", textOf(email()) },
            { "avatar", textOf(avatar()) }, { "date", textOf(date()) }, { "text", text() } },
        "}");
}

size_t qHash(const Comment &comment, size_t seed)
{
    return ::qHash(comment.identity(), seed);
}

} // namespace kestrane::browser
