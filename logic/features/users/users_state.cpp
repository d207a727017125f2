/*
 * Gives the text form of a members' state, chosen by the alternative that the state's variant
 * holds.
 */
#include "features/users/users_state.h"

#include "utils/text_form.h"

namespace kestrane::users
{
namespace
{

// Joins several lambdas into one callable, so that std::visit picks the one for the held
// alternative; an alternative without a matching lambda does not compile.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

QString UsersState::toString() const
{
    return std::visit(
        Overloaded {
            [](const Initial &) { return QStringLiteral("UsersState.initial()"); },
            [](const Loaded &s) {
                return QStringLiteral("UsersState.loaded(users: ") + utils::textOf(s.users)
                    + QLatin1Char(')');
            },
            [](const Error &s) {
                return QStringLiteral("UsersState.error(message: ") + s.message + QLatin1Char(')');
            },
            [](const Message &s) {
                return QStringLiteral("UsersState.message(message: ") + s.message
                    + QLatin1Char(')');
            },
        },
        value);
}

} // namespace kestrane::users
