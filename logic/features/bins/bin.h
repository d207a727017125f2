#pragma once
// A shared bin (playlist) of a project: the document "projects/<projectId>/bins/<binId>".

#include "utils/date_time.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>

namespace kestrane::bins
{

struct Bin {
    QString id;
    QString name;
    QString description;
    QString thumbnailUrl;
    utils::DateTime createdAt;
    QString createdBy;
    QStringList owners;
    QStringList readers; // a user sees the bin when this holds the user's id
    QStringList writers;

    // Every key required. Throws utils::RecordReadError naming "Bin" and the key.
    static Bin fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    // "Bin(id: …, name: …, description: …, thumbnailUrl: …, createdAt: …, createdBy: …,
    // owners: […], readers: […], writers: […])"
    QString toString() const;

    bool operator==(const Bin &) const = default;
};

size_t qHash(const Bin &bin, size_t seed = 0);

} // namespace kestrane::bins
