#ifndef QN_DATABASE_SQLITE_SQLITECOMPANYENTITY_H
#define QN_DATABASE_SQLITE_SQLITECOMPANYENTITY_H

#include "database/CompanyEntity.h"
#include "database/entities/SQLiteAddressEntity.h"

namespace QN {

// A distributor in QNCompany and its links in QNCompanyImageLink.
class SQLiteCompanyEntity : public SQLiteAddressEntity<CompanyEntity> {
public:
    SQLiteCompanyEntity();
    ~SQLiteCompanyEntity() override;

protected:
    KindTexts GetKindTexts() const override;
    void SetKindTexts(const KindTexts& texts) override;
};

} // namespace QN

using QN::SQLiteCompanyEntity;

#endif
