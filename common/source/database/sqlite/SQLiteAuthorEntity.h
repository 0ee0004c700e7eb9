#ifndef QN_DATABASE_SQLITE_SQLITEAUTHORENTITY_H
#define QN_DATABASE_SQLITE_SQLITEAUTHORENTITY_H

#include "database/AuthorEntity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// An author in QNAuthor and its links in QNAuthorImageLink. LoadAll and LoadForImage fill a
// row cache that Next copies into the object row after row.
class SQLiteAuthorEntity : public AuthorEntity {
public:
    SQLiteAuthorEntity();
    ~SQLiteAuthorEntity() override;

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
    // One row as read: the id, the ten texts in column order, the country and language codes.
    struct Row {
        long id = -1;
        std::string title, name, email, url, phone, street1, street2, postcode, city, state;
        short country = 0;
        short language = 0;
    };

    static Row ReadRow(const SQLiteRow& row);
    void Apply(const Row& row);

    std::vector<Row> m_rows;
    std::size_t m_cursor;
};

} // namespace QN

using QN::SQLiteAuthorEntity;

#endif
