/*
 * Draws an avatar from a hash and serves it as a PNG. The route passes the captured text to
 * avatarPicture, which takes an MD5 digest of it and derives the colour and the cells from the
 * digest bytes. The pixel rows are then compressed and wrapped in PNG chunks by the helpers.
 * Nothing is stored, since equal text gives an equal picture.
 */
#include "avatar_route.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <array>

namespace kestrane::cloud
{
namespace
{

// The CRC-32 that PNG requires, computed bytewise with a table built on the first call. Each entry
// is eight shift steps: 128 shifts down to 1 in seven, and the eighth gives 0xedb88320.
quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// The length counts the data alone, while the checksum covers the type as well. An empty IEND
// chunk thus has length 0 but still a checksum over its four letters.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    png += bigEndian(quint32(data.size()));
    png += typed;
    png += bigEndian(crc32(typed));
}

} // namespace

QByteArray avatarPicture(const QString &hash)
{
    // The hash's own bytes choose the picture (any text is taken, however long).
    const QByteArray digest = QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Md5);
    const auto byte = [&](int i) { return quint8(digest.at(i)); };
    // Each channel lies between 64 and 191, so the ink stays darker than the paper's 240. A digest
    // byte of 200 gives 64 + 72 = 136.
    const std::array<quint8, 3> ink { quint8(64 + byte(0) % 128), quint8(64 + byte(1) % 128),
        quint8(64 + byte(2) % 128) };
    const std::array<quint8, 3> paper { 240, 240, 240 };
    // Five columns, the last two mirroring the first two: 15 cells from 15 bits.
    const quint32 bits = quint32(byte(3)) | quint32(byte(4)) << 8 | quint32(byte(5)) << 16;
    const auto filled = [&](int column, int row) {
        // Column 3 reads as 1 and column 4 as 0, so the cell at column 4, row 2 uses bit 2, just
        // like column 0.
        const int c = column < 3 ? column : 4 - column;
        return (bits >> (c * 5 + row)) & 1u;
    };
    constexpr int kMargin = kAvatarPixels / 10;
    // With 80 pixels the margin is 8 and a cell is 12, so the pattern covers pixels 8 to 67.
    constexpr int kCell = (kAvatarPixels - 2 * kMargin) / 5;
    QByteArray rows;
    rows.reserve(kAvatarPixels * (1 + 3 * kAvatarPixels));
    for (int y = 0; y < kAvatarPixels; ++y) {
        rows.append('\0'); // no filter
        for (int x = 0; x < kAvatarPixels; ++x) {
            const int column = (x - kMargin) / kCell;
            const int row = (y - kMargin) / kCell;
            // The lower bounds are needed because integer division rounds towards zero: x = 0
            // gives -8 / 12 = 0 and would otherwise be drawn as column 0.
            const bool inside = x >= kMargin && y >= kMargin && column < 5 && row < 5;
            const std::array<quint8, 3> &colour = inside && filled(column, row) ? ink : paper;
            for (const quint8 channel : colour)
                rows.append(char(channel));
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = bigEndian(kAvatarPixels) + bigEndian(kAvatarPixels);
    header.append(char(8)); // bits per channel
    header.append(char(2)); // RGB
    header.append(3, '\0'); // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header);
    // qCompress writes the zlib stream after four bytes of the uncompressed length.
    appendChunk(png, "IDAT", qCompress(rows, 9).mid(4));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// The capture may be empty, which still yields a picture. Clients may cache the answer for a day,
// as the picture depends on the address alone.
void addAvatarRoute(Router &router)
{
    router.add(
        "GET", QStringLiteral("/avatar/([^/]*)"), [](Request request) -> QCoro::Task<Response> {
            Response response
                = Response::bytes(avatarPicture(request.captures.value(0)), "image/png");
            response.setHeader("cache-control", "public, max-age=86400");
            co_return response;
        });
}

} // namespace kestrane::cloud
