#pragma once
// The cloud projects that name a Silverstack project, read with the local stack's administrator
// client: how the tests of the transfer manager see which projects it had created.

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"

#include <QStringList>

namespace kestrane::test_support
{

// The ids of the projects whose "silverstackProjectId" is silverstackId; with a company id, only
// that company's.
inline QStringList projectsNaming(
    const firebase::Firestore &admin, const QString &silverstackId, const QString &companyId = {})
{
    const auto snapshot = wait(admin.collection(QStringLiteral("projects"))
                                   .where(QStringLiteral("silverstackProjectId"),
                                       firebase::Query::Operator::Equal, silverstackId)
                                   .get());
    QStringList ids;
    for (const auto &d : snapshot.documents)
        if (companyId.isEmpty()
            || d.data().value(QStringLiteral("company")).toMap().value(QStringLiteral("id"))
                == companyId)
            ids.append(d.id());
    return ids;
}

} // namespace kestrane::test_support
