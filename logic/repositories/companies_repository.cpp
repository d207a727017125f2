#include "repositories/companies_repository.h"

#include "repositories/document_store.h"
#include "utils/record_reader.h"
#include "utils/snapshot_parsing.h"

namespace kestrane::repositories
{

CompaniesRepository::CompaniesRepository()
    : CompaniesRepository(defaultFirestore())
{
}

CompaniesRepository::CompaniesRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

async::Stream<company::Company> CompaniesRepository::watchCompany(const company::Company &company)
{
    return documentStream(m_db.document(QStringLiteral("companies/") + company.id))
        .map([](const firebase::DocumentSnapshot &snapshot) {
            if (!snapshot.exists())
                throw utils::RecordReadError(QStringLiteral("Company"), QStringLiteral("id"),
                    QStringLiteral("the document ") + snapshot.path()
                        + QStringLiteral(" does not exist"));
            return company::Company::fromJson(
                utils::SnapshotParsing::withId(snapshot.data(), snapshot.id()));
        });
}

} // namespace kestrane::repositories
