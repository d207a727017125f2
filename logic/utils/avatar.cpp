/*
 * Builds an avatar address from a configurable base address and a hash of the e-mail.
 */
#include "utils/avatar.h"

#include "config/settings.h"

#include <QCryptographicHash>

namespace kestrane::utils
{

QString getAvatar(const std::optional<QString> &email)
{
    const QString base = config::setting(QString::fromLatin1(kAvatarServiceUrlSetting),
        QString::fromLatin1(kDefaultAvatarServiceUrl));
    const QByteArray digest
        = QCryptographicHash::hash(email.value_or(QString()).toUtf8(), QCryptographicHash::Md5);
    // Joined without a separator, so a configured base address must bring its own trailing slash.
    return base + QString::fromLatin1(digest.toHex());
}

} // namespace kestrane::utils
