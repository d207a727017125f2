#pragma once
// Log levels: a name and a value; a record is kept when its level's value reaches the root
// logger's level. The application uses info, warning and severe; the finer levels are for
// diagnostics that the default level (info) drops.

#include <QString>

#include <compare>

namespace kestrane::logging
{

struct Level {
    const char *name;
    int value;

    static const Level All;
    static const Level Finest;
    static const Level Finer;
    static const Level Fine;
    static const Level Config;
    static const Level Info;
    static const Level Warning;
    static const Level Severe;
    static const Level Shout;
    static const Level Off;

    QString nameText() const { return QString::fromLatin1(name); }

    constexpr bool operator==(const Level &other) const { return value == other.value; }
    constexpr std::strong_ordering operator<=>(const Level &other) const
    {
        return value <=> other.value;
    }
};

inline constexpr Level Level::All { "ALL", 0 };
inline constexpr Level Level::Finest { "FINEST", 300 };
inline constexpr Level Level::Finer { "FINER", 400 };
inline constexpr Level Level::Fine { "FINE", 500 };
inline constexpr Level Level::Config { "CONFIG", 700 };
inline constexpr Level Level::Info { "INFO", 800 };
inline constexpr Level Level::Warning { "WARNING", 900 };
inline constexpr Level Level::Severe { "SEVERE", 1000 };
inline constexpr Level Level::Shout { "SHOUT", 1200 };
inline constexpr Level Level::Off { "OFF", 2000 };

} // namespace kestrane::logging
