#pragma once
// A navigable location: a path with an optional query ("/projects/p1/bins/b1?playClipId=c1").

#include <QList>
#include <QPair>
#include <QString>

namespace kestrane::router
{

struct Location {
    QString path; // "/projects/p1"
    QList<QPair<QString, QString>> query; // decoded key/value pairs, in their order

    static Location parse(const QString &text);
    QString queryValue(const QString &key) const; // empty when absent
    bool hasQuery(const QString &key) const;
    QString toString() const; // the whole location, path and query
};

// Splits a path into its segments, ignoring empty ones ("/a//b/" -> ["a", "b"]).
QList<QString> pathSegments(const QString &path);

} // namespace kestrane::router
