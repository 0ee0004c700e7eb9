#ifndef QN_DATABASE_SQLITE_SQLITESTORAGEENTITY_H
#define QN_DATABASE_SQLITE_SQLITESTORAGEENTITY_H

#include "database/StorageEntity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// A storage in table QNStorage; also writes a picture's storageId and counts the pictures on
// a storage. Every statement failure is code 16 with SQLite's text; a column that does not
// convert fails with "bad cast" and leaves the object as it was.
class SQLiteStorageEntity : public StorageEntity {
public:
    SQLiteStorageEntity();
    ~SQLiteStorageEntity() override;

    // No row: the object stays unchanged.
    void Load(long id) override;
    // The storage row of the picture, like Load; a missing row leaves the object unchanged.
    void LoadForImage(long imageId) override;
    void Save() override;
    int CountImages() override;
    int CountImagesWithFileName(const std::string& fileName) override;
    // Writes this storage's id into the picture's row (true also when there is no such row).
    bool AssignImage(long imageId) override;
    void Reload() override;
    // Deletes the storage row only; pictures that name it keep their storageId.
    void Remove() override;
    bool LoadAll() override;
    bool Next() override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    struct Row {
        long id;
        std::string volumeName;
        std::string path;
        bool fixedMedia;
        bool writableMedia;
    };

    static Row ReadRow(const SQLiteRow& row);
    void Apply(const Row& row);
    // Fills the object from the first row of a whole-row select.
    void LoadOne(int line, const char* format, long id);

    std::vector<Row> m_rows;
    std::size_t m_cursor;
    int m_count;
};

} // namespace QN

using QN::SQLiteStorageEntity;

#endif
