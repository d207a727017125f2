#pragma once
// The platform the logic runs its branches for. The desktop build is the macOS one: on Linux the
// same desktop branches run, with Linux layers below them, so the query answers macOS there too.

namespace kestrane::app
{

enum class TargetPlatform { Android, IOS, MacOS, Windows, Linux, Web };

constexpr TargetPlatform currentPlatform()
{
    return TargetPlatform::MacOS;
}
constexpr bool isMacOS()
{
    return currentPlatform() == TargetPlatform::MacOS;
}
constexpr bool isPhone()
{
    return currentPlatform() == TargetPlatform::Android || currentPlatform() == TargetPlatform::IOS;
}

} // namespace kestrane::app
