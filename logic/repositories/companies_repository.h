#pragma once
// Company documents.

#include "async/stream.h"
#include "features/company/company.h"
#include "firebase/firestore/firestore.h"

namespace kestrane::repositories
{

class ICompaniesRepository
{
public:
    virtual ~ICompaniesRepository() = default;
    // The document "companies/<id>" followed live; a missing document is an error event.
    virtual async::Stream<company::Company> watchCompany(const company::Company &company) = 0;
};

class CompaniesRepository : public ICompaniesRepository
{
public:
    CompaniesRepository();
    explicit CompaniesRepository(firebase::Firestore db);

    async::Stream<company::Company> watchCompany(const company::Company &company) override;

private:
    firebase::Firestore m_db;
};

} // namespace kestrane::repositories
