#pragma once
// A user's avatar address: the avatar-image service's base address (the setting
// "avatarServiceUrl") followed by the lower-case hexadecimal MD5 of the e-mail's UTF-8 bytes.

#include <QString>

#include <optional>

namespace kestrane::utils
{

inline constexpr const char *kAvatarServiceUrlSetting = "avatarServiceUrl";
inline constexpr const char *kDefaultAvatarServiceUrl = "https://www.gravatar.com/avatar/";

// An absent e-mail counts as the empty text. The e-mail is used exactly as given (no trimming,
// no case folding).
QString getAvatar(const std::optional<QString> &email);

} // namespace kestrane::utils
