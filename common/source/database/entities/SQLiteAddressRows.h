#ifndef QN_DATABASE_SQLITE_SQLITEADDRESSROWS_H
#define QN_DATABASE_SQLITE_SQLITEADDRESSROWS_H

#include "database/sqlite/SQLiteStatement.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// The rows of one kind of record with a postal address (authors, companies): the id, ten texts,
// the country and the language code, in that column order. The kind's statements with their
// throw sites; loading one row, updating and inserting one, and the cursor that LoadAll and
// LoadForImage fill (a row cache that Next hands out row after row). The entity holds the
// database mutex around each call.
class SQLiteAddressRows {
public:
    struct Row {
        long id = -1;
        std::array<std::string, 10> texts;
        int country = 0;
        int language = 0;
    };
    struct Statement {
        const char* sql;
        SQLiteSite site;
    };
    struct Statements {
        Statement load;         // the row of one id
        Statement update;       // the ten texts, country and language of one id
        Statement insert;       // a new row of the ten texts, country and language
        Statement loadForImage; // the rows linked to one picture
        Statement loadAll;      // every row
    };

    explicit SQLiteAddressRows(const Statements& statements);

    // The row of that id, handed to apply once the whole row has converted (a bad value changes
    // nothing); no call when there is no such row.
    void Load(long id, const std::function<void(const Row&)>& apply) const;
    // Updates the row of a stored record, otherwise inserts one; returns the record's id (the
    // new row's for an insert).
    long Save(bool stored, const Row& row) const;

    // Fill the cache anew; true when it holds a row. The cursor starts at its first row.
    bool LoadForImage(long imageId);
    bool LoadAll();
    // Hands the cursor's next row to apply; false after the last.
    bool Next(const std::function<void(const Row&)>& apply);

private:
    static Row ReadRow(const SQLiteRow& row);
    // Empties the cache, then fills it with the rows the query reads (none when it fails).
    bool Fill(const std::function<void(const SQLiteStatement::RowCallback&)>& query);

    Statements m_statements;
    std::vector<Row> m_rows;
    std::size_t m_cursor = 0;
};

} // namespace QN

#endif
