#pragma once
// One comment on a clip of a bin: the document "projects/<projectId>/comments/<commentId>".
// (The comment on a clip of the browser is browser::Comment.)

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::bins
{

struct Comment {
    std::optional<QString> id; // none for a comment that has not been stored yet
    QString clipId;
    QString userId;
    QString binId;
    QString firstName;
    QString lastName;
    QString email;
    QString avatar; // absent: empty
    utils::DateTime createdAt; // the order of the comments
    utils::DateTime updatedAt;
    QString text;

    // The fields that copyWith replaces; a field left unset keeps its value.
    struct Changes {
        std::optional<std::optional<QString>> id;
        std::optional<QString> clipId;
        std::optional<QString> userId;
        std::optional<QString> binId;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> email;
        std::optional<QString> avatar;
        std::optional<utils::DateTime> createdAt;
        std::optional<utils::DateTime> updatedAt;
        std::optional<QString> text;
    };
    Comment copyWith(const Changes &changes) const;

    // All eleven keys are written, "id" included (null before the comment is stored).
    KESTRANE_RECORD(Comment)

    bool operator==(const Comment &) const = default;
};

size_t qHash(const Comment &comment, size_t seed = 0);

} // namespace kestrane::bins
