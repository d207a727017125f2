/*
 * Makes and checks the secrets and digests of the server. Random values come from the system
 * generator; password hashes carry their own salt and iteration count, so each can be checked from
 * its record alone. Tokens are built from the base64url and HMAC helpers, and checking one runs
 * the same steps again on the received text and compares in constant time. Unreadable input to the
 * decoders gives nullopt, while an unreadable file throws.
 */
#include "crypto.h"

#include "http/json_object.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QtConcurrent>

#include <stdexcept>

namespace kestrane::cloud
{

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < n; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
}

QString randomId(int n)
{
    // The array has 62 characters and a closing zero byte; bounded(62) yields 0 to 61 and so never
    // picks the zero.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(n);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < n; ++i)
        id.append(QLatin1Char(alphabet[generator->bounded(62)]));
    return id;
}

QString randomDigits(int n)
{
    // Kept as text so that leading zeros survive: six digits may well be 004217.
    QString digits;
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < n; ++i)
        digits.append(QLatin1Char(char('0' + generator->bounded(10))));
    return digits;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    // Qt takes the message first and the key second, the reverse of this function. Both are byte
    // arrays, so a swap would compile and give wrong signatures.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // does not tell how many leading bytes agree. Unequal bytes such as 0x41 and 0x43 leave 0x02
    // in diff, and no later byte can clear it. Two empty arrays count as equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

PasswordHash PasswordHash::make(const QString &password, int iterations)
{
    PasswordHash h;
    // A new salt for each call gives two accounts with the same password different hashes.
    h.salt = randomBytes(16);
    h.iterations = iterations;
    h.hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), h.salt, iterations, 32);
    return h;
}

bool PasswordHash::matches(const QString &password) const
{
    // Without this check an empty stored hash would be compared with an empty candidate, and every
    // password would match.
    if (iterations <= 0 || hash.isEmpty())
        return false;
    // Uses the iterations and length of the record, not current settings, so older hashes still
    // match after the iteration option changes.
    const QByteArray candidate = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, hash.size());
    return constantTimeEquals(candidate, hash);
}

QJsonObject PasswordHash::toJson() const
{
    return { { QStringLiteral("algorithm"), QStringLiteral("PBKDF2-HMAC-SHA256") },
        { QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()) },
        { QStringLiteral("iterations"), iterations },
        { QStringLiteral("hash"), QString::fromLatin1(hash.toBase64()) } };
}

std::optional<PasswordHash> PasswordHash::fromJson(const QJsonObject &object)
{
    // A record of another algorithm is refused here, since its hash could never match what
    // matches() derives.
    if (object.value(QStringLiteral("algorithm")).toString()
        != QStringLiteral("PBKDF2-HMAC-SHA256"))
        return std::nullopt;
    PasswordHash h;
    h.salt = QByteArray::fromBase64(object.value(QStringLiteral("salt")).toString().toLatin1());
    h.iterations = object.value(QStringLiteral("iterations")).toInt();
    h.hash = QByteArray::fromBase64(object.value(QStringLiteral("hash")).toString().toLatin1());
    // Missing or mistyped fields arrive here as empty bytes or 0, so one check covers them all.
    if (h.salt.isEmpty() || h.iterations <= 0 || h.hash.isEmpty())
        return std::nullopt;
    return h;
}

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QCoro::Task<FileDigests> digestFileInBackground(QString path)
{
    // (The lambda is named first: GCC 12 destroys a lambda written inside a co_await twice.)
    auto work = [path] { return digestFile(path); };
    QFuture<FileDigests> future = QtConcurrent::run(work);
    co_return co_await future;
}

// Accepts one spelling for each byte string. "QQ" and "QR" both decode to the byte 0x41, but that
// byte encodes back to "QQ", so "QR" is refused. Empty text gives empty bytes, not nullopt.
std::optional<QByteArray> fromBase64Url(const QByteArray &data)
{
    // One character short of a byte (a length of 4n + 1) encodes nothing.
    if (data.contains('=') || data.size() % 4 == 1)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        data, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Unused bits set in the last character make another text for the same bytes.
    if (base64Url(decoded.decoded) != data)
        return std::nullopt;
    return decoded.decoded;
}

FileDigests digestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            "Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    FileDigests digests;
    // One buffer of 1 MiB serves the whole file, so memory use does not grow with it. A file of
    // 2.5 MiB takes reads of 1, 1 and 0.5 MiB and a last one of 0.
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        // An error must not pass for the end of the file, or the digests would describe only its
        // first part.
        if (n < 0)
            throw std::runtime_error(
                "Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        if (n == 0)
            break;
        // Only the n bytes just read are hashed; after a short read the rest of the buffer still
        // holds the previous piece.
        md5.addData(QByteArrayView(piece.constData(), n));
        sha256.addData(QByteArrayView(piece.constData(), n));
        digests.size += n;
    }
    digests.md5 = md5.result();
    digests.sha256 = sha256.result();
    return digests;
}

QString signJwt(const QJsonObject &claims, const QByteArray &key)
{
    const QByteArray header = base64Url(QByteArrayLiteral("{\"alg\":\"HS256\",\"typ\":\"JWT\"}"));
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded text, dot included, not the JSON behind it.
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + base64Url(hmacSha256(key, signingInput)));
}

namespace
{

std::optional<QJsonObject> decodePart(const QByteArray &part)
{
    const std::optional<QByteArray> json = fromBase64Url(part);
    if (!json)
        return std::nullopt;
    return http::jsonObjectOf(*json);
}

} // namespace

std::optional<QJsonObject> decodeJwt(const QString &token)
{
    // Characters outside Latin-1 turn into '?', which base64url does not contain, so such a part
    // fails to decode.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3 || !decodePart(parts[0]))
        return std::nullopt;
    // The third part is never looked at and may even be empty, so these claims prove nothing about
    // who issued them.
    return decodePart(parts[1]);
}

std::optional<QJsonObject> verifyJwt(const QString &token, const QByteArray &key)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<QJsonObject> header = decodePart(parts[0]);
    // A token that names another algorithm, "none" included, stops here before any signature is
    // compared.
    if (!header || header->value(QStringLiteral("alg")).toString() != QStringLiteral("HS256"))
        return std::nullopt;
    // Computed over the parts as received: encoding the claims anew could change spacing or key
    // order and break a good signature. The claims are decoded only once it matches.
    const QByteArray expected = base64Url(hmacSha256(key, parts[0] + '.' + parts[1]));
    if (!constantTimeEquals(expected, parts[2]))
        return std::nullopt;
    return decodePart(parts[1]);
}

} // namespace kestrane::cloud
