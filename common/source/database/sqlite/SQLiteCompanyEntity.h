#ifndef QN_DATABASE_SQLITE_SQLITECOMPANYENTITY_H
#define QN_DATABASE_SQLITE_SQLITECOMPANYENTITY_H

#include "database/CompanyEntity.h"
#include "database/sqlite/SQLiteAddressRows.h"

namespace QN {

// A company in QNCompany and its links in QNCompanyImageLink. Its rows load, save and fill
// the cursor of LoadAll and LoadForImage as SQLiteAddressRows does; Next copies a row into the
// object.
class SQLiteCompanyEntity : public CompanyEntity {
public:
    SQLiteCompanyEntity();
    ~SQLiteCompanyEntity() override;

    void Load(long id) override;
    void Save() override;
    bool LinkImage(long imageId) override;
    bool UnlinkImage(long imageId) override;
    bool UnlinkAllImages() override;
    int CountImages() override;
    bool IsLinked(long imageId) override;
    void Reload() override;
    void Remove() override;
    bool LoadForImage(long imageId) override;
    bool LoadAll() override;
    bool Next() override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    void Apply(const SQLiteAddressRows::Row& row);
    // The object's values as a row.
    SQLiteAddressRows::Row Values() const;

    SQLiteAddressRows m_records;
};

} // namespace QN

using QN::SQLiteCompanyEntity;

#endif
