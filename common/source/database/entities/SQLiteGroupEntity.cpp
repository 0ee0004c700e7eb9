/*
 * Stores picture groups in QNGroup and their picture links in QNGroupImageLink, and counts the
 * accepted pictures per group. The object is both a record and a cursor: LoadAll or LoadForImage
 * lists rows, and Next copies one at a time into the record fields. Link operations go through one
 * shared SQLiteImageLinks table. Methods that change the id or the dirty flag register an undo
 * step first, so that memory follows the rows if a transaction rolls back.
 */
#include "database/entities/SQLiteGroupEntity.h"

#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/entities/SQLiteImageLinks.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"

#include <memory>
#include <string>
#include <utility>

namespace QN {

namespace {

// Every failure of this class is a failed statement at a fixed line.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// Built once, on the first call. Two entries hold the same delete by groupId but different lines,
// 226 and 303, which tell a failed unlinking from a failed removal of the group.
const SQLiteImageLinks& Links()
{
    static const SQLiteImageLinks links({
        {"INSERT INTO QNGroupImageLink (groupId, imageId) VALUES ('%ld', '%ld')", Site(180)},
        {"DELETE FROM QNGroupImageLink WHERE groupId = '%ld' AND imageId = '%ld'", Site(204)},
        {"DELETE FROM QNGroupImageLink WHERE groupId = '%ld'", Site(226)},
        {"SELECT COUNT(groupId) FROM QNGroupImageLink WHERE groupId = '%ld'", Site(248)},
        {"SELECT COUNT(groupId) FROM QNGroupImageLink WHERE groupId = '%ld' AND imageId = '%ld'",
         Site(270)},
        {"DELETE FROM QNGroup WHERE groupId = '%ld'", Site(297)},
        {"DELETE FROM QNGroupImageLink WHERE groupId = '%ld'", Site(303)},
    });
    return links;
}

// The status of accepted pictures, the only ones that browsing by group counts.
const int kAcceptedStatus = 1;

} // namespace

SQLiteGroupEntity::SQLiteGroupEntity() : m_cursor(0) {}

SQLiteGroupEntity::~SQLiteGroupEntity() = default;

// Goes by position, so each select that feeds it must list groupId, name and description in this
// order.
SQLiteGroupEntity::Row SQLiteGroupEntity::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.id = row.Long(0);
    r.name = row.Text(1);
    r.description = row.Text(2);
    return r;
}

// The dirty flag is cleared last, after the setters, because the fields now equal the stored row.
void SQLiteGroupEntity::Apply(const Row& r)
{
    SetName(r.name);
    SetDescription(r.description);
    SetGroupId(r.id);
    SetDirty(false);
}

// If no row has this id, the callback does not run and the entity keeps its present values.
void SQLiteGroupEntity::Load(long id)
{
    DatabaseLock lock;
    SQLiteStatement::Query(
        Site(112), [this](const SQLiteRow& row) { Apply(ReadRow(row)); },
        "SELECT groupId, name, description FROM QNGroup WHERE groupId = '%ld'", id);
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteGroupEntity::KeepForRollBack()
{
    // Both values are copied into the undo step, as the members will have changed by the time it
    // runs.
    const long id = GetGroupId();
    const bool dirty = IsDirty();
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetGroupId(id);
        SetDirty(dirty);
    });
}

void SQLiteGroupEntity::Save()
{
    DatabaseLock lock;
    // Has to precede the statement and the new id; for a new group the undo step then restores the
    // unstored id.
    KeepForRollBack();
    if (IsStored()) {
        SQLiteStatement::Run(Site(134),
                             "UPDATE QNGroup SET name = '%q', description = '%q' WHERE groupId "
                             "= '%ld'",
                             GetName(), GetDescription(), GetGroupId());
    } else {
        SQLiteStatement::Run(Site(148),
                             "INSERT INTO QNGroup (groupId, name, description) VALUES (NULL, "
                             "'%q', '%q')",
                             GetName(), GetDescription());
        // Read under the same lock as the insert, so that no other insert made under the lock can
        // come between and change the last row id.
        SetGroupId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

bool SQLiteGroupEntity::LinkImage(long imageId)
{
    return Links().Link(IsStored(), GetGroupId(), imageId);
}

bool SQLiteGroupEntity::UnlinkImage(long imageId)
{
    return Links().Unlink(IsStored(), GetGroupId(), imageId);
}

// Passes no stored flag, unlike the other link calls; the answer comes from the group id and
// picture id alone.
bool SQLiteGroupEntity::IsLinked(long imageId) { return Links().IsLinked(GetGroupId(), imageId); }

bool SQLiteGroupEntity::UnlinkAllImages() { return Links().UnlinkAll(IsStored(), GetGroupId()); }

int SQLiteGroupEntity::CountImages() { return Links().Count(IsStored(), GetGroupId()); }

void SQLiteGroupEntity::Reload()
{
    // Load takes the lock again while it is held here, so the lock has to be re-entrant.
    DatabaseLock lock;
    if (IsStored())
        Load(GetGroupId());
}

void SQLiteGroupEntity::Remove()
{
    DatabaseLock lock;
    // The id is given up only when RemoveRecord reports success; otherwise the entity stays as it
    // was.
    if (Links().RemoveRecord(IsStored(), GetGroupId())) {
        KeepForRollBack();
        SetGroupId(-1);
    }
}

bool SQLiteGroupEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    // Filled apart from m_rows, so that a failed query leaves an empty list and not a partial one.
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(344), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT groupId, name, description FROM QNGroup WHERE groupId IN (SELECT groupId FROM "
        "QNGroupImageLink WHERE imageId = '%ld')",
        imageId);
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteGroupEntity::LoadAll()
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(322), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT groupId, name, description FROM QNGroup");
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteGroupEntity::Next()
{
    DatabaseLock lock;
    if (m_cursor >= m_rows.size())
        return false;
    // The row is applied before the cursor moves on; the list itself stays, so only a new load
    // starts again from the first row.
    Apply(m_rows[m_cursor]);
    ++m_cursor;
    return true;
}

// Returns a copy of the counts and also keeps them in m_imageCounts. The WHERE clause drops links
// whose picture is absent or not accepted, so a group without accepted pictures has no entry at
// all, not an entry of 0.
std::vector<GroupEntity::ImageCount> SQLiteGroupEntity::GetImageCountsPerGroup(const std::atomic<bool>* stop)
{
    std::vector<ImageCount> counts;
    const auto onRow = [&counts](const SQLiteRow& row) { counts.emplace_back(row.Long(0), row.Unsigned(1)); };
    const char* const sql =
        "SELECT QNGroupImageLink.groupId, count(QNGroupImageLink.imageId) FROM "
        "QNGroupImageLink LEFT JOIN QNImage on (QNGroupImageLink.imageId = QNImage.imageId) "
        "WHERE QNImage.statusLabel = '%d' GROUP BY groupId";
    // A count on a worker reads on a connection of its own: the catalogue's connection (and
    // its mutex) stays free for the window while every link is counted.
    if (stop)
        if (std::unique_ptr<SQLiteReaderConnection> reader = SQLiteReaderConnection::Open()) {
            // Lets the caller's flag reach the query while it runs. The flag belongs to the
            // caller, so it is detached on both ways out, after success and before an exception is
            // passed on.
            reader->SetStopFlag(stop);
            const std::string text = SQLiteStatement::Format(Site(385), sql, kAcceptedStatus);
            try {
                SQLiteStatement::RunTextOnOwn(reader->Handle(), Site(385), text, onRow);
            } catch (...) {
                reader->SetStopFlag(nullptr);
                throw;
            }
            reader->SetStopFlag(nullptr);
            // The lock is taken only now, to publish the result. If the query throws, the earlier
            // counts stay in m_imageCounts.
            DatabaseLock lock;
            m_imageCounts = std::move(counts);
            return m_imageCounts;
        }
    // Reached without a stop flag, or when no reader connection could be opened. The count then
    // uses the catalogue's connection and holds the lock throughout.
    DatabaseLock lock;
    // Cleared before the query, so a failure on this path leaves no counts rather than old ones.
    m_imageCounts.clear();
    SQLiteStatement::Query(Site(385), onRow, sql, kAcceptedStatus);
    m_imageCounts = std::move(counts);
    return m_imageCounts;
}

} // namespace QN
