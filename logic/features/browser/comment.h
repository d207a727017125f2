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

class Comment
{
public:
    struct Fields {
        std::optional<QString> id; // the document id; none before the comment is stored
        std::optional<QString> userId;
        QString firstName;
        std::optional<QString> lastName;
        std::optional<QString> email;
        std::optional<QString> avatar;
        std::optional<utils::DateTime> date;
        QString text;
    };

    explicit Comment(Fields fields);

    const std::optional<QString> &id() const { return d_->id; }
    const std::optional<QString> &userId() const { return d_->userId; }
    const QString &firstName() const { return d_->firstName; }
    const std::optional<QString> &lastName() const { return d_->lastName; }
    const std::optional<QString> &email() const { return d_->email; }
    const std::optional<QString> &avatar() const { return d_->avatar; }
    const std::optional<utils::DateTime> &date() const { return d_->date; }
    const QString &text() const { return d_->text; }
    const Fields &fields() const { return *d_; }

    // "firstName" and "text" are required (absent or null fails). All eight keys are written,
    // nulls included: a new comment is stored with a null "id".
    KESTRANE_RECORD(Comment)

    bool operator==(const Comment &other) const { return d_ == other.d_; }
    const void *identity() const { return d_.get(); }

private:
    std::shared_ptr<const Fields> d_;
};

size_t qHash(const Comment &comment, size_t seed = 0);

} // namespace kestrane::browser
