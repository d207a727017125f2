#pragma once
// Hash codes for the records: combine the hashes of the fields that take part in equality.

#include <QHashFunctions>
#include <QList>

#include <cstddef>
#include <optional>
#include <type_traits>

namespace kestrane::utils
{

template <typename T> size_t hashOf(const T &value, size_t seed = 0);
template <typename T> size_t hashOf(const std::optional<T> &value, size_t seed = 0);
template <typename T> size_t hashOf(const QList<T> &values, size_t seed = 0);

template <typename T> size_t hashOf(const T &value, size_t seed)
{
    using ::qHash; // Qt's overloads for the built-in types, beside those found by argument
    if constexpr (std::is_enum_v<T>)
        return qHash(static_cast<std::underlying_type_t<T>>(value), seed);
    else
        return qHash(value, seed);
}

template <typename T> size_t hashOf(const std::optional<T> &value, size_t seed)
{
    return value ? hashOf(*value, seed) ^ 0x5bd1e995u : seed;
}

template <typename T> size_t hashOf(const QList<T> &values, size_t seed)
{
    size_t h = seed;
    for (const T &v : values)
        h = h * 31 + hashOf(v, seed);
    return h ^ static_cast<size_t>(values.size());
}

// The hash h combined with the hash of one more value.
inline size_t combineHash(size_t h, size_t value)
{
    return h ^ (value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// Combines the hashes of the values in order.
template <typename... T> size_t hashFields(size_t seed, const T &...values)
{
    size_t h = seed;
    ((h = combineHash(h, hashOf(values, 0))), ...);
    return h;
}

} // namespace kestrane::utils
