/*
 * Turns the live document of one company into a stream of Company values. Only the id of the
 * company passed in is used, and a snapshot passes existingFields before fromJson reads it.
 */
#include "repositories/companies_repository.h"

#include "repositories/document_store.h"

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
            return company::Company::fromJson(existingFields(snapshot, QStringLiteral("Company")));
        });
}

} // namespace kestrane::repositories
