#pragma once
// An enum read back from the names that its naming function gives its values.

#include <QString>

#include <initializer_list>
#include <optional>

namespace kestrane::utils
{

// The first of values whose name (nameOf) is name; none when no value has it.
template <typename Enum, typename Values>
std::optional<Enum> valueNamed(const QString &name, const Values &values, QString (*nameOf)(Enum))
{
    for (const Enum value : values) {
        if (nameOf(value) == name)
            return value;
    }
    return std::nullopt;
}

template <typename Enum>
std::optional<Enum> valueNamed(
    const QString &name, std::initializer_list<Enum> values, QString (*nameOf)(Enum))
{
    return valueNamed<Enum, std::initializer_list<Enum>>(name, values, nameOf);
}

} // namespace kestrane::utils
