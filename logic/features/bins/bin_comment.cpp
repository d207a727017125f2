/*
 * Describes a comment's fields in one table that serves both the record functions and copyWith().
 * Each row names the stored key, the Comment member and its counterpart in Changes. The id and the
 * avatar are the two rows not marked Required.
 */
#include "features/bins/bin_comment.h"

#include "utils/record_fields.h"

namespace kestrane::bins
{

namespace
{

using utils::changeable;
using utils::field;
using utils::Required;
using Changes = Comment::Changes;

// Every field may be replaced by copyWith.
constexpr auto kCommentFields = std::make_tuple(changeable(field("id", &Comment::id), &Changes::id),
    changeable(field("clipId", &Comment::clipId, Required), &Changes::clipId),
    changeable(field("userId", &Comment::userId, Required), &Changes::userId),
    changeable(field("binId", &Comment::binId, Required), &Changes::binId),
    changeable(field("firstName", &Comment::firstName, Required), &Changes::firstName),
    changeable(field("lastName", &Comment::lastName, Required), &Changes::lastName),
    changeable(field("email", &Comment::email, Required), &Changes::email),
    changeable(field("avatar", &Comment::avatar), &Changes::avatar),
    changeable(field("createdAt", &Comment::createdAt, Required), &Changes::createdAt),
    changeable(field("updatedAt", &Comment::updatedAt, Required), &Changes::updatedAt),
    changeable(field("text", &Comment::text, Required), &Changes::text));

} // namespace

Comment Comment::copyWith(const Changes &changes) const
{
    // Works from the table's changeable() pairs, so a field without one could not be replaced.
    // This comment stays as it is and the result is a new one.
    return utils::copyWith(*this, changes, kCommentFields);
}

KESTRANE_RECORD_FUNCTIONS(Comment, kCommentFields, "Comment(", ")")

} // namespace kestrane::bins
