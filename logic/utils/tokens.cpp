#include "utils/tokens.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace kestrane::utils
{
namespace
{

QString secureToken(int byteCount)
{
    // QRandomGenerator::system() draws from the operating system's secure source
    // (getrandom / /dev/urandom, or the platform's equivalent).
    QRandomGenerator *generator = QRandomGenerator::system();
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return hexOfBytes(bytes);
}

} // namespace

QString hexOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString Utils::tokenHex()
{
    return secureToken(16);
}

QString createTokenHex()
{
    return secureToken(32);
}

} // namespace kestrane::utils
