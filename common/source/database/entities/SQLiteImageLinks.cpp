/*
 * Runs the link operations of one record kind with SQL supplied at construction, so no table is
 * named here. Whether the record is stored is the caller's word, passed as an argument and not
 * looked up. The CountRows overloads take no lock and rely on the calling method to hold it. Link
 * calls IsLinked while holding the lock, so DatabaseLock must allow its holder to take it again.
 */
#include "database/entities/SQLiteImageLinks.h"

#include "database/Database.h"
#include "database/DatabaseTransaction.h"

namespace QN {

// Copies the pointers, not the SQL text, so the strings must outlive this object.
SQLiteImageLinks::SQLiteImageLinks(const Statements& statements) : m_statements(statements) {}

int SQLiteImageLinks::CountRows(const Statement& statement, long id) const
{
    int count = 0;
    SQLiteStatement::Query(
        statement.site, [&count](const SQLiteRow& row) { count = row.Int(0); }, statement.sql,
        id);
    return count;
}

// The arguments fill the statement's placeholders in this order: record first, picture second.
int SQLiteImageLinks::CountRows(const Statement& statement, long id, long imageId) const
{
    int count = 0;
    SQLiteStatement::Query(
        statement.site, [&count](const SQLiteRow& row) { count = row.Int(0); }, statement.sql,
        id, imageId);
    return count;
}

bool SQLiteImageLinks::Link(bool stored, long id, long imageId) const
{
    DatabaseLock lock;
    if (IsLinked(id, imageId))
        return true;
    if (!stored)
        return false;
    SQLiteStatement::Run(m_statements.link.site, m_statements.link.sql, id, imageId);
    return true;
}

bool SQLiteImageLinks::Unlink(bool stored, long id, long imageId) const
{
    DatabaseLock lock;
    if (!stored)
        return false;
    SQLiteStatement::Run(m_statements.unlink.site, m_statements.unlink.sql, id, imageId);
    return true;
}

bool SQLiteImageLinks::UnlinkAll(bool stored, long id) const
{
    DatabaseLock lock;
    if (!stored)
        return false;
    SQLiteStatement::Run(m_statements.unlinkAll.site, m_statements.unlinkAll.sql, id);
    return true;
}

int SQLiteImageLinks::Count(bool stored, long id) const
{
    DatabaseLock lock;
    // 0 is a stored record without links, so callers must test for -1 before using the result as a
    // number.
    if (!stored)
        return -1;
    return CountRows(m_statements.count, id);
}

bool SQLiteImageLinks::IsLinked(long id, long imageId) const
{
    DatabaseLock lock;
    // Duplicate link rows still count as linked.
    return CountRows(m_statements.isLinked, id, imageId) != 0;
}

bool SQLiteImageLinks::RemoveRecord(bool stored, long id) const
{
    DatabaseLock lock;
    if (!stored)
        return false;
    // Together or not at all: link rows left behind would pass to the next record that
    // gets the same id.
    DatabaseTransaction transaction;
    SQLiteStatement::Run(m_statements.removeRecord.site, m_statements.removeRecord.sql, id);
    SQLiteStatement::Run(m_statements.removeLinks.site, m_statements.removeLinks.sql, id);
    transaction.Commit();
    return true;
}

} // namespace QN
