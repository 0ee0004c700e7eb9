#ifndef QN_DATABASE_SQLITE_SQLITEUSAGEENTITY_H
#define QN_DATABASE_SQLITE_SQLITEUSAGEENTITY_H

#include "database/DatabaseDateTime.h"
#include "database/UsageEntity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// A usage in QNUsage with the id of its picture; the usage's date and time are two columns.
// LoadForImage fills a row cache that Next copies into the object row after row.
class SQLiteUsageEntity : public UsageEntity {
public:
    SQLiteUsageEntity();
    ~SQLiteUsageEntity() override;

    void Load(long id) override;
    void Save() override;
    void Reload() override;
    void Remove() override;
    bool LoadForImage(long imageId) override;
    bool Next() override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    struct Row {
        long usageId = -1;
        long imageId = -1;
        std::string username;
        DatabaseDateTime usageDateTime;
        int media = 0;
        std::string method;
        short language = 0;
    };

    static Row ReadRow(const SQLiteRow& row);
    void Apply(const Row& row);

    std::vector<Row> m_rows;
    std::size_t m_cursor;
};

} // namespace QN

using QN::SQLiteUsageEntity;

#endif
