/*
 * Turns control characters into visible escapes and routes Qt's messages through that conversion
 * to stderr. The predicate and the escaping spell out the same ranges separately, so a change to
 * one must be made in the other.
 */
#include "log_text.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kestrane::cloud
{

bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029;
}

bool containsControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

QString escapeControlCharacters(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\n':
            out.append(u"\\n");
            continue;
        case u'\r':
            out.append(u"\\r");
            continue;
        case u'\t':
            out.append(u"\\t");
            continue;
        default:
            break;
        }
        if (u < 0x20 || u == 0x7f)
            out.append(QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0')));
        else if ((u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
    return out;
}

namespace
{

void writeMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QString line;
    // Qt gives messages without a category of their own the name "default"; they get no prefix.
    if (context.category && std::strcmp(context.category, "default") != 0)
        line = QString::fromUtf8(context.category) + QStringLiteral(": ");
    // Escaping comes before the line end is added; the other way round, the line's own break would
    // be escaped too.
    line += escapeControlCharacters(message);
    line += QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void installLogHandler()
{
    qInstallMessageHandler(writeMessage);
}

} // namespace kestrane::cloud
