#pragma once
// One comment on a clip: a document of "projects/<id>/clips/<clip>/comments".
//
// Comments compare by identity: a comment equals only itself (and its copies, which share it).

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <memory>
#include <optional>

namespace kestrane::browser
{

struct CommentFields {
    std::optional<QString> id; // the document id; none before the comment is stored
    std::optional<QString> userId;
    QString firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> avatar;
    std::optional<utils::DateTime> date;
    QString text;
};

class Comment : public utils::SharedRecord<CommentFields>
{
public:
    using SharedRecord::SharedRecord;

    const std::optional<QString> &id() const { return fields().id; }
    const std::optional<QString> &userId() const { return fields().userId; }
    const QString &firstName() const { return fields().firstName; }
    const std::optional<QString> &lastName() const { return fields().lastName; }
    const std::optional<QString> &email() const { return fields().email; }
    const std::optional<QString> &avatar() const { return fields().avatar; }
    const std::optional<utils::DateTime> &date() const { return fields().date; }
    const QString &text() const { return fields().text; }

    // "firstName" and "text" are required (absent or null fails). All eight keys are written,
    // nulls included: a new comment is stored with a null "id".
    KESTRANE_RECORD(Comment)
};

} // namespace kestrane::browser
