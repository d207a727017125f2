#pragma once
// The states of the comments of one bin clip: initial, loaded and editing.

#include "features/bins/bin_comment.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <variant>

namespace kestrane::bins
{

struct CommentsState : state::ClosedState<CommentsState> {
    using Initial = state::Initial;
    struct Loaded {
        QList<Comment> comments;
        bool operator==(const Loaded &) const = default;
    };
    struct Editing {
        QList<Comment> comments;
        Comment comment; // the one being changed
        bool operator==(const Editing &) const = default;
    };

    using Variant = std::variant<Initial, Loaded, Editing>;
    Variant value;

    static CommentsState initial() { return { {}, Initial {} }; }
    static CommentsState loaded(QList<Comment> comments)
    {
        return { {}, Loaded { std::move(comments) } };
    }
    static CommentsState editing(QList<Comment> comments, Comment comment)
    {
        return { {}, Editing { std::move(comments), std::move(comment) } };
    }

    // The comments of loaded and editing; empty in initial.
    QList<Comment> comments() const;
    // The comment being edited, in editing only.
    const Comment *edited() const;

    QString toString() const;
    bool operator==(const CommentsState &) const = default;
};

size_t qHash(const CommentsState &state, size_t seed = 0);

} // namespace kestrane::bins
