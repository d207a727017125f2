#pragma once
// Whether a root folder of the transfers can be trusted. A folder that lies in a folder that
// other users may write (as "/tmp", where the default roots lie) may have been put there by
// someone else, or be a link to somewhere else: such a root is made owner-only when it is
// missing, and refused when it is a link, no folder, or another user's. Folders elsewhere are the
// person's own choice and are taken as they are.

#include <QString>

namespace kestrane::settings
{

// Empty when the folder can be used (made first when missing and its parent is shared), else
// the reason in a sentence that names the folder.
QString prepareRootFolder(const QString &path);

} // namespace kestrane::settings
