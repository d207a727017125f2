#include "features/browser/comment.h"

#include "utils/record_fields.h"

#include <QHashFunctions>

namespace kestrane::browser
{

namespace
{

using utils::field;
using F = Comment::Fields;

// Only the first name and the text are required; the writer keeps every key, nulls included.
constexpr auto kCommentFields = std::make_tuple(field("id", &F::id), field("userId", &F::userId),
    field("firstName", &F::firstName, utils::Required), field("lastName", &F::lastName),
    field("email", &F::email), field("avatar", &F::avatar), field("date", &F::date),
    field("text", &F::text, utils::Required));

} // namespace

Comment::Comment(Fields fields)
    : d_(std::make_shared<const Fields>(std::move(fields)))
{
}

KESTRANE_RECORD_JSON(Comment, kCommentFields)
KESTRANE_RECORD_TEXT(Comment, kCommentFields, "Comment{", "}")

size_t qHash(const Comment &comment, size_t seed)
{
    return ::qHash(comment.identity(), seed);
}

} // namespace kestrane::browser
