#include "features/browser/comment.h"

#include "utils/record_fields.h"

namespace kestrane::browser
{

namespace
{

using utils::field;
using F = CommentFields;

// Only the first name and the text are required; the writer keeps every key, nulls included.
constexpr auto kCommentFields = std::make_tuple(field("id", &F::id), field("userId", &F::userId),
    field("firstName", &F::firstName, utils::Required), field("lastName", &F::lastName),
    field("email", &F::email), field("avatar", &F::avatar), field("date", &F::date),
    field("text", &F::text, utils::Required));

} // namespace

KESTRANE_RECORD_JSON(Comment, kCommentFields)
KESTRANE_RECORD_TEXT(Comment, kCommentFields, "Comment{", "}")

} // namespace kestrane::browser
