/*
 * Moves address records between table rows and Row values, using the SQL and throw sites of the
 * kind's Statements. Load and Save touch one row and leave the cursor alone; LoadForImage and
 * LoadAll pass their query to Fill, which caches the whole result for Next. Both share one cache,
 * so a second fill discards the rows of the first.
 */
#include "database/entities/SQLiteAddressRows.h"

#include "database/sqlite/SQLiteRow.h"

#include <utility>

namespace QN {

SQLiteAddressRows::SQLiteAddressRows(const Statements& statements) : m_statements(statements) {}

SQLiteAddressRows::Row SQLiteAddressRows::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.id = row.Long(0);
    // Column 0 is the id, so texts[0] comes from column 1 and texts[9] from column 10, which
    // leaves 11 and 12 for the codes.
    for (std::size_t i = 0; i < r.texts.size(); ++i)
        r.texts[i] = row.Text(static_cast<int>(i) + 1);
    r.country = row.Short(11);
    r.language = row.Short(12);
    return r;
}

void SQLiteAddressRows::Load(long id, const std::function<void(const Row&)>& apply) const
{
    SQLiteStatement::Query(
        m_statements.load.site, [&apply](const SQLiteRow& row) { apply(ReadRow(row)); }, m_statements.load.sql,
        id);
}

long SQLiteAddressRows::Save(bool stored, const Row& r) const
{
    const auto& t = r.texts;
    if (stored) {
        // The arguments must match the placeholders in order and type; the id comes last, for the
        // WHERE clause.
        SQLiteStatement::Run(m_statements.update.site, m_statements.update.sql, t[0], t[1], t[2], t[3], t[4],
                             t[5], t[6], t[7], t[8], t[9], r.country, r.language, r.id);
        return r.id;
    }
    SQLiteStatement::Run(m_statements.insert.site, m_statements.insert.sql, t[0], t[1], t[2], t[3], t[4], t[5],
                         t[6], t[7], t[8], t[9], r.country, r.language);
    // Holds the new row's id only while no other insert runs on the connection in between, hence
    // the caller's mutex.
    return SQLiteStatement::LastInsertRowId();
}

bool SQLiteAddressRows::Fill(const std::function<void(const SQLiteStatement::RowCallback&)>& query)
{
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    query([&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); });
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteAddressRows::LoadForImage(long imageId)
{
    return Fill([this, imageId](const SQLiteStatement::RowCallback& onRow) {
        SQLiteStatement::Query(m_statements.loadForImage.site, onRow, m_statements.loadForImage.sql, imageId);
    });
}

bool SQLiteAddressRows::LoadAll()
{
    return Fill([this](const SQLiteStatement::RowCallback& onRow) {
        SQLiteStatement::Query(m_statements.loadAll.site, onRow, m_statements.loadAll.sql);
    });
}

bool SQLiteAddressRows::Next(const std::function<void(const Row&)>& apply)
{
    if (m_cursor >= m_rows.size())
        return false;
    // The cursor moves on before apply runs, so a row whose apply throws is not handed out again.
    apply(m_rows[m_cursor++]);
    return true;
}

} // namespace QN
