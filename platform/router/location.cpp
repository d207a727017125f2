/*
 * Splits location text at the first "?" into a path and decoded query pairs, and puts them
 * together again. The router compares the text from toString() to tell whether a location has
 * changed.
 */
#include "router/location.h"

#include <QUrl>
#include <QUrlQuery>

namespace kestrane::router
{

Location Location::parse(const QString &text)
{
    Location location;
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    location.path = q < 0 ? text : text.left(q);
    // "?a=1" thus gives the path "/" and one pair.
    if (location.path.isEmpty())
        location.path = QStringLiteral("/");
    if (q >= 0) {
        const QUrlQuery query(text.mid(q + 1));
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            location.query.append({ key, value });
    }
    return location;
}

QString Location::queryValue(const QString &key) const
{
    // The first of several equal keys wins. An absent key and an empty value give the same result;
    // hasQuery() tells them apart.
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return {};
}

bool Location::hasQuery(const QString &key) const
{
    for (const auto &item : query)
        if (item.first == key)
            return true;
    return false;
}

QString Location::toString() const
{
    if (query.isEmpty())
        return path;
    QUrlQuery q;
    // Encoded before being added, so that "&" in a value becomes "%26" and does not end the pair.
    for (const auto &[k, v] : query)
        q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(k)),
            QString::fromUtf8(QUrl::toPercentEncoding(v)));
    return path + QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
}

QList<QString> pathSegments(const QString &path)
{
    QList<QString> segments;
    for (const QString &s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(s);
    return segments;
}

} // namespace kestrane::router
