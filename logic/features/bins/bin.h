#pragma once
// A shared bin (playlist) of a project: the document "projects/<projectId>/bins/<binId>".

#include "utils/date_time.h"
#include "utils/record.h"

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

    // Every key required.
    KESTRANE_RECORD(Bin)

    bool operator==(const Bin &) const = default;
};

size_t qHash(const Bin &bin, size_t seed = 0);

} // namespace kestrane::bins
