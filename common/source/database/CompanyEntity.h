#ifndef QN_DATABASE_COMPANYENTITY_H
#define QN_DATABASE_COMPANYENTITY_H

#include "model/records/Company.h"
#include "database/AddressEntity.h"

namespace QN {

// Persistence of a company (table QNCompany) and its links to pictures (see AddressEntity).
class CompanyEntity : public AddressEntity<Company> {
public:
    ~CompanyEntity() override = default;
};

} // namespace QN

using QN::CompanyEntity;

#endif
