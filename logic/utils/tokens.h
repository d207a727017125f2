#pragma once
// Random tokens of lower-case hexadecimal digits, two per byte drawn from the system's
// cryptographically secure random source.

#include <QString>

namespace kestrane::utils
{

class Utils
{
public:
    // 32 hexadecimal digits (16 random bytes): random folder names in upload object names.
    static QString tokenHex();
};

// 64 hexadecimal digits (32 random bytes): the value of a new API token.
QString createTokenHex();

// The bytes written as two lower-case hexadecimal digits each ("05" for 5).
QString hexOfBytes(const QByteArray &bytes);

} // namespace kestrane::utils
