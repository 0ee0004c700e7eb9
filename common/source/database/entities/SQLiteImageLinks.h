#ifndef QN_DATABASE_SQLITE_SQLITEIMAGELINKS_H
#define QN_DATABASE_SQLITE_SQLITEIMAGELINKS_H

#include "database/sqlite/SQLiteStatement.h"

namespace QN {

// The link rows between pictures and one kind of linked record (authors, companies, groups):
// the kind's statements with their throw sites, and the rules the three kinds share. The
// record's own id is the first argument of every statement, the picture's id the second.
// Every operation holds the database mutex from start to end.
class SQLiteImageLinks {
public:
    struct Statement {
        const char* sql;
        SQLiteSite site;
    };
    struct Statements {
        Statement link;         // insert the link row of (own id, image id)
        Statement unlink;       // delete the link row of (own id, image id)
        Statement unlinkAll;    // delete every link row of own id
        Statement count;        // count the link rows of own id
        Statement isLinked;     // count the link rows of (own id, image id)
        Statement removeRecord; // delete the record row of own id
        Statement removeLinks;  // then delete its link rows
    };

    explicit SQLiteImageLinks(const Statements& statements);

    // An existing link answers true and writes nothing; otherwise a record that is not
    // stored answers false, a stored one gets its link row. The test and the insert run
    // under one hold of the mutex.
    bool Link(bool stored, long id, long imageId) const;
    // False for a record that is not stored; true otherwise, also when no row existed.
    bool Unlink(bool stored, long id, long imageId) const;
    bool UnlinkAll(bool stored, long id) const;
    // -1 for a record that is not stored.
    int Count(bool stored, long id) const;
    bool IsLinked(long id, long imageId) const;
    // Deletes the record's row, then its link rows, in one transaction; the linked pictures
    // stay. False, with nothing run, for a record that is not stored.
    bool RemoveRecord(bool stored, long id) const;

private:
    int CountRows(const Statement& statement, long id) const;
    int CountRows(const Statement& statement, long id, long imageId) const;

    Statements m_statements;
};

} // namespace QN

using QN::SQLiteImageLinks;

#endif
