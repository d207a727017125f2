/*
 * Reads a comments state by testing for the alternatives that carry data and treating what is left
 * as initial. The hash is built on the two accessors.
 */
#include "features/bins/comments_state.h"

#include "utils/text_form.h"

#include <QHashFunctions>

namespace kestrane::bins
{

QList<Comment> CommentsState::comments() const
{
    if (const auto *s = as<Loaded>())
        return s->comments;
    if (const auto *s = as<Editing>())
        return s->comments;
    return {};
}

// The pointer leads into this state's own variant: it must not be used after the state is
// destroyed or assigned.
const Comment *CommentsState::edited() const
{
    const auto *s = as<Editing>();
    return s ? &s->comment : nullptr;
}

QString CommentsState::toString() const
{
    if (const auto *s = as<Loaded>())
        return QStringLiteral("CommentsState.loaded(comments: ") + utils::textOf(s->comments)
            + QLatin1Char(')');
    if (const auto *s = as<Editing>())
        return QStringLiteral("CommentsState.editing(comments: ") + utils::textOf(s->comments)
            + QStringLiteral(", comment: ") + s->comment.toString() + QLatin1Char(')');
    return QStringLiteral("CommentsState.initial()");
}

size_t qHash(const CommentsState &state, size_t seed)
{
    // The index tells apart initial and loaded with an empty list, which both yield no comments.
    seed = qHashMulti(seed, state.value.index());
    for (const Comment &comment : state.comments())
        seed = qHash(comment, seed);
    if (const Comment *edited = state.edited())
        seed = qHash(*edited, seed);
    return seed;
}

} // namespace kestrane::bins
