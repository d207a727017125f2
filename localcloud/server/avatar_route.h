#pragma once
// The avatar pictures of the local stack: "GET /avatar/<hash>" answers a PNG made from the hash
// (a symmetric five-by-five pattern in a colour of its own), the same picture for the same hash,
// so that the program and the tests show avatars without asking a service outside the machine.
// Whatever follows the address's last "/" is the hash; a query ("?s=80") is ignored.

#include "http_types.h"

#include <QByteArray>
#include <QString>

namespace kestrane::cloud
{

// The picture of a hash: a PNG of kAvatarPixels square.
inline constexpr int kAvatarPixels = 80;
QByteArray avatarPicture(const QString &hash);

void addAvatarRoute(Router &router);

} // namespace kestrane::cloud
