#ifndef QN_DATABASE_SQLITE_SQLITELIMITENTITY_H
#define QN_DATABASE_SQLITE_SQLITELIMITENTITY_H

#include "database/DatabaseDateTime.h"
#include "database/LimitEntity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

// A usage limit in QNLimit with the id of its picture. There is no load by id: a picture's
// limits are listed with LoadForImage and copied in one after another with Next. Failures
// carry codes of their own: 24 listing, 25 update, 26 insert, 27 delete.
class SQLiteLimitEntity : public LimitEntity {
public:
    SQLiteLimitEntity();
    ~SQLiteLimitEntity() override;

    void Save() override;
    void Remove() override;
    bool LoadForImage(long imageId) override;
    bool Next() override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    struct Row {
        long limitId = -1;
        long imageId = -1;
        DatabaseDateTime startDate; // date parts only; the time parts stay 99
        DatabaseDateTime stopDate;
        std::string description;
        int type = 0;
    };

    std::vector<Row> m_rows;
    std::size_t m_cursor;
};

} // namespace QN

using QN::SQLiteLimitEntity;

#endif
