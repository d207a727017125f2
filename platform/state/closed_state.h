#pragma once
// The helpers of a state record that is one of a closed set of states: a struct with the states as
// its `std::variant` member `value`, which derives from ClosedState<itself>.
//
//   struct ClipsState : state::ClosedState<ClipsState> {
//       using Initial = state::Initial;
//       struct Loaded { ... };
//       std::variant<Initial, Loaded> value;
//   };
//
// The record stays an aggregate: it is made as `ClipsState { {}, ClipsState::Initial {} }`.
// Records compare by `value` (their own `operator==` is defaulted).

#include <functional>
#include <type_traits>
#include <variant>

namespace kestrane::state
{

// The empty states that many records share under their own names: nothing known yet, and a load
// under way.
struct Initial {
    bool operator==(const Initial &) const = default;
};
struct Loading {
    bool operator==(const Loading &) const = default;
};

template <typename Derived> struct ClosedState {
    // Whether the record is in the state S.
    template <typename S> bool is() const { return std::holds_alternative<S>(self().value); }
    // The state S, or null when the record is in another state.
    template <typename S> const S *as() const { return std::get_if<S>(&self().value); }

    // The named states handled by `f` (an overload set over the state structs); every other
    // state goes to `orElse`.
    template <typename R, typename F> R maybeWhen(F &&f, const std::function<R()> &orElse) const
    {
        return std::visit(
            [&](const auto &s) -> R {
                if constexpr (std::is_invocable_v<F &, decltype(s)>)
                    return f(s);
                else
                    return orElse();
            },
            self().value);
    }

    bool operator==(const ClosedState &) const = default;

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

} // namespace kestrane::state
