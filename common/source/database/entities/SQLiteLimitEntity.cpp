/*
 * Saves, deletes and loads the time limits of pictures in table QNLimit. LoadForImage reads all
 * rows of a picture into m_rows, and each Next copies one of them into the entity's fields, so a
 * caller loads once and then calls Next until it returns false. Save and Remove work on the fields
 * as they stand and register an undo, so that id and dirty flag follow the row when a transaction
 * rolls back.
 */
#include "database/entities/SQLiteLimitEntity.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/DataElementManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <utility>

namespace QN {

namespace {

SQLiteSite Site(int code, int line) { return SQLiteSite{code, __FILE__, line}; }

// A limit without a type label is stored with code 0.
int CodeOf(const EnumerationOption* option) { return option ? option->GetDBCode() : 0; }

std::string DateText(const DateTime& date) { return DatabaseDateTime(date).GetDatabaseDateText(); }

} // namespace

SQLiteLimitEntity::SQLiteLimitEntity() : m_cursor(0) {}

SQLiteLimitEntity::~SQLiteLimitEntity() = default;

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteLimitEntity::KeepForRollBack()
{
    // The values are copied now, so this has to run before the caller changes the id or the flag.
    const long id = GetLimitId();
    const bool dirty = IsDirty();
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetLimitId(id);
        SetDirty(dirty);
    });
}

void SQLiteLimitEntity::Save()
{
    DatabaseLock lock;
    KeepForRollBack();
    if (IsStored()) {
        SQLiteStatement::Run(Site(DatabaseCode::LimitUpdateFailed, 100),
                             "UPDATE QNLimit SET imageId = '%ld', startDate = '%q', stopDate = "
                             "'%q', typeLabel = '%d', description = '%q' WHERE limitId = '%ld'",
                             GetImageId(), DateText(GetStartDate()), DateText(GetStopDate()),
                             CodeOf(GetTypeLabel()), GetDescription(), GetLimitId());
    } else {
        // Here description comes before typeLabel, the reverse of the UPDATE, and the arguments
        // follow that order.
        SQLiteStatement::Run(Site(DatabaseCode::LimitInsertFailed, 116),
                             "INSERT INTO QNLimit (limitId, imageId, startDate, stopDate, "
                             "description, typeLabel) VALUES (NULL, '%ld', '%q', '%q', '%q', "
                             "'%d')",
                             GetImageId(), DateText(GetStartDate()), DateText(GetStopDate()),
                             GetDescription(), CodeOf(GetTypeLabel()));
        // The last row id belongs to the connection, so it is read under the same lock, before
        // another insert can replace it.
        SetLimitId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

void SQLiteLimitEntity::Remove()
{
    DatabaseLock lock;
    if (!IsStored())
        return;
    SQLiteStatement::Run(Site(DatabaseCode::LimitDeleteFailed, 138),
                         "DELETE FROM QNLimit WHERE limitId = '%ld'", GetLimitId());
    // Reached only when the delete did not throw; after a failure the entity keeps its id.
    KeepForRollBack();
    SetLimitId(-1);
}

// Tells whether the picture has limits but fills no field; the first Next does that. The query
// sets no order for the rows.
bool SQLiteLimitEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    // The old rows go first and the new ones are moved in only after the query has finished, so a
    // failed load leaves nothing for Next.
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(DatabaseCode::LimitLoadFailed, 158),
        [&rows](const SQLiteRow& row) {
            Row r;
            r.limitId = row.Long(0);
            r.imageId = row.Long(1);
            r.startDate = row.Date(2);
            r.stopDate = row.Date(3);
            r.description = row.Text(4);
            r.type = row.Int(5);
            rows.push_back(std::move(r));
        },
        "SELECT limitId, imageId, startDate, stopDate, description, typeLabel FROM QNLimit "
        "WHERE imageId = '%ld'",
        imageId);
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteLimitEntity::Next()
{
    DatabaseLock lock;
    if (m_cursor >= m_rows.size())
        return false;
    // This refers into m_rows, which must not change until the fields are filled.
    const Row& r = m_rows[m_cursor];
    LimitEntity::Reset();
    SetImageId(r.imageId);
    SetLimitId(r.limitId);
    SetStartDate(r.startDate);
    SetStopDate(r.stopDate);
    SetDescription(r.description);
    SetTypeLabel(DataElementManager::Instance().OptionByCode("MetadataLimitType", r.type));
    // Comes after the setters so that a row just read counts as unchanged.
    SetDirty(false);
    ++m_cursor;
    return true;
}

} // namespace QN
