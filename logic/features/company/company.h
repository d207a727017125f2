#pragma once
// A company: the document "companies/<id>", also embedded in each project under "company".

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

    // Throws utils::RecordReadError naming "Company" and the key.
    static Company fromJson(const QVariantMap &map);
    // "id", "name", "logo", "admins", "staff".
    QVariantMap toJson() const;
    // "Company(id: …, name: …, logo: …, admins: […], staff: […])"
    QString toString() const;

    bool operator==(const Company &) const = default;
};

size_t qHash(const Company &company, size_t seed = 0);

} // namespace kestrane::company
