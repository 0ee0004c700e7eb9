#ifndef QN_DATABASE_SQLITE_SQLITEGROUPENTITY_H
#define QN_DATABASE_SQLITE_SQLITEGROUPENTITY_H

#include "database/GroupEntity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// A group in QNGroup and its links in QNGroupImageLink. LoadAll and LoadForImage fill a row
// cache that Next copies into the object row after row.
class SQLiteGroupEntity : public GroupEntity {
public:
    SQLiteGroupEntity();
    ~SQLiteGroupEntity() override;

    void Load(long id) override;
    void Save() override;
    bool LinkImage(long imageId) override;
    bool UnlinkImage(long imageId) override;
    bool IsLinked(long imageId) override;
    bool UnlinkAllImages() override;
    int CountImages() override;
    void Reload() override;
    void Remove() override;
    bool LoadForImage(long imageId) override;
    bool LoadAll() override;
    bool Next() override;
    // Per group the number of linked pictures of status 1 (accepted), in the order SQLite
    // returns the groups.
    std::vector<ImageCount> GetImageCountsPerGroup(const std::atomic<bool>* stop = nullptr) override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    struct Row {
        long id = -1;
        std::string name;
        std::string description;
    };

    static Row ReadRow(const SQLiteRow& row);
    void Apply(const Row& row);

    std::vector<Row> m_rows;
    std::size_t m_cursor;
    std::vector<ImageCount> m_imageCounts;
};

} // namespace QN

using QN::SQLiteGroupEntity;

#endif
