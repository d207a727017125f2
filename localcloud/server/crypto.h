#pragma once
// Password hashes, random identifiers, HMAC signatures and the JSON web tokens of kestrane-cloud.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrane::cloud
{

// A salted slow hash of a password: PBKDF2-HMAC-SHA256.
struct PasswordHash {
    QByteArray salt; // 16 random bytes
    int iterations = 0;
    QByteArray hash; // 32 bytes

    static PasswordHash make(const QString &password, int iterations);
    // Compares in constant time.
    bool matches(const QString &password) const;

    QJsonObject toJson() const;
    static std::optional<PasswordHash> fromJson(const QJsonObject &object);
};

// n random bytes from the system's secure source.
QByteArray randomBytes(int n);
// A random identifier of n characters from [A-Za-z0-9].
QString randomId(int n);
// n random decimal digits.
QString randomDigits(int n);

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);
QByteArray sha256Hex(const QByteArray &data);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

QByteArray base64Url(const QByteArray &data);
// The bytes of unpadded base64url text; nullopt for anything else (a character outside the
// alphabet, padding, or a length that no bytes encode to).
std::optional<QByteArray> fromBase64Url(const QByteArray &data);

// The size and digests of a file's bytes, read in pieces.
struct FileDigests {
    qint64 size = 0;
    QByteArray md5; // raw
    QByteArray sha256; // raw
};
// Throws std::runtime_error when the file cannot be read.
FileDigests digestFile(const QString &path);
// digestFile on a worker thread, so that the event loop goes on serving.
QCoro::Task<FileDigests> digestFileInBackground(QString path);

// HS256-signed JSON web tokens.
QString signJwt(const QJsonObject &claims, const QByteArray &key);
// The claims of a well-formed token whose signature matches; nullopt otherwise. Each part must be
// strict base64url, and the signature exactly the encoding of the expected one. Expiry is the
// caller's to check.
std::optional<QJsonObject> verifyJwt(const QString &token, const QByteArray &key);
// The claims of any well-formed token, without checking the signature.
std::optional<QJsonObject> decodeJwt(const QString &token);

} // namespace kestrane::cloud
