#pragma once
// A company: the document "companies/<id>", also embedded in each project under "company".

#include "utils/record.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>

namespace kestrane::company
{

struct Company {
    QString id;
    QString name;
    QString logo;
    QStringList admins;
    QStringList staff;

    // Only "id" is required.
    KESTRANE_RECORD(Company)

    bool operator==(const Company &) const = default;
};

size_t qHash(const Company &company, size_t seed = 0);

} // namespace kestrane::company
