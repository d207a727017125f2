#include "features/bins/bin_comment.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::bins
{

Comment Comment::copyWith(const Changes &c) const
{
    Comment n = *this;
    if (c.id)
        n.id = *c.id;
    if (c.clipId)
        n.clipId = *c.clipId;
    if (c.userId)
        n.userId = *c.userId;
    if (c.binId)
        n.binId = *c.binId;
    if (c.firstName)
        n.firstName = *c.firstName;
    if (c.lastName)
        n.lastName = *c.lastName;
    if (c.email)
        n.email = *c.email;
    if (c.avatar)
        n.avatar = *c.avatar;
    if (c.createdAt)
        n.createdAt = *c.createdAt;
    if (c.updatedAt)
        n.updatedAt = *c.updatedAt;
    if (c.text)
        n.text = *c.text;
    return n;
}

Comment Comment::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("Comment"), map);
    Comment c;
    c.id = r.optionalText(QStringLiteral("id"));
    c.clipId = r.requiredText(QStringLiteral("clipId"));
    c.userId = r.requiredText(QStringLiteral("userId"));
    c.binId = r.requiredText(QStringLiteral("binId"));
    c.firstName = r.requiredText(QStringLiteral("firstName"));
    c.lastName = r.requiredText(QStringLiteral("lastName"));
    c.email = r.requiredText(QStringLiteral("email"));
    c.avatar = r.text(QStringLiteral("avatar"));
    c.createdAt = r.requiredDate(QStringLiteral("createdAt"));
    c.updatedAt = r.requiredDate(QStringLiteral("updatedAt"));
    c.text = r.requiredText(QStringLiteral("text"));
    return c;
}

QVariantMap Comment::toJson() const
{
    return { { QStringLiteral("id"), utils::orNull(id) }, { QStringLiteral("clipId"), clipId },
        { QStringLiteral("userId"), userId }, { QStringLiteral("binId"), binId },
        { QStringLiteral("firstName"), firstName }, { QStringLiteral("lastName"), lastName },
        { QStringLiteral("email"), email }, { QStringLiteral("avatar"), avatar },
        { QStringLiteral("createdAt"), utils::dateText(createdAt) },
        { QStringLiteral("updatedAt"), utils::dateText(updatedAt) },
        { QStringLiteral("text"), text } };
}

QString Comment::toString() const
{
    using utils::textOf;
    return utils::recordText("Comment(",
        { { "id", textOf(id) }, { "clipId", clipId }, { "userId", userId }, { "binId", binId },
            { "firstName", firstName }, { "lastName", lastName }, { "email", email },
            { "avatar", avatar }, { "createdAt", textOf(createdAt) },
            { "updatedAt", textOf(updatedAt) }, { "text", text } },
        ")");
}

size_t qHash(const Comment &c, size_t seed)
{
    return utils::hashFields(seed, QStringLiteral("Comment"), c.id, c.clipId, c.userId, c.binId,
        c.firstName, c.lastName, c.email, c.avatar, c.createdAt, c.updatedAt, c.text);
}

} // namespace kestrane::bins
