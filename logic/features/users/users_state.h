#pragma once
// The states of the project members' state holder: nothing yet, the sorted list of members, and
// the one-off notices (a refusal or failure, and an outcome) that the page shows over the list.

#include "features/users/user_info.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::users
{

struct UsersState : state::ClosedState<UsersState> {
    using Initial = state::Initial;
    // The list is handed out read-only (a const member of an immutable state).
    struct Loaded {
        QList<UserInfo> users;
        bool operator==(const Loaded &) const = default;
    };
    struct Error {
        QString message;
        bool operator==(const Error &) const = default;
    };
    struct Message {
        QString message;
        bool operator==(const Message &) const = default;
    };

    using Variant = std::variant<Initial, Loaded, Error, Message>;
    Variant value;

    static UsersState initial() { return { {}, Initial {} }; }
    static UsersState loaded(QList<UserInfo> users) { return { {}, Loaded { std::move(users) } }; }
    static UsersState error(QString message) { return { {}, Error { std::move(message) } }; }
    static UsersState message(QString message) { return { {}, Message { std::move(message) } }; }

    // "UsersState.initial()", "UsersState.loaded(users: [...])", "UsersState.error(message: x)",
    // "UsersState.message(message: x)".
    QString toString() const;
    bool operator==(const UsersState &) const = default;
};

} // namespace kestrane::users
