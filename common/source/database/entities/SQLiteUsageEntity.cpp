/*
 * Maps a usage of a picture to its row in QNUsage. ReadRow converts a result row into a plain Row
 * and Apply copies it into the object, replacing the stored media and language codes with their
 * definitions; Save goes the other way through CodeOf. LoadForImage caches all usages of one
 * picture, and Next then applies them one per call. Save and Remove register an undo so that id
 * and dirty flag follow a rollback.
 */
#include "database/entities/SQLiteUsageEntity.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <utility>

namespace QN {

namespace {

// Every failure of this class is a failed statement at a fixed line.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// A missing choice is written as code 0.
int CodeOf(const EnumerationOption* option) { return option ? option->GetDBCode() : 0; }
int CodeOf(const LanguageDefinition* language) { return language ? language->GetDBCode() : 0; }

} // namespace

SQLiteUsageEntity::SQLiteUsageEntity() : m_cursor(0) {}

SQLiteUsageEntity::~SQLiteUsageEntity() = default;

SQLiteUsageEntity::Row SQLiteUsageEntity::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.usageId = row.Long(0);
    r.imageId = row.Long(1);
    r.username = row.Text(2);
    // Date and time are two columns but one value, so columns 3 and 4 are used up here and media
    // follows at 5. Both selects must keep this column order.
    r.usageDateTime = row.DateAndTime(3, 4);
    r.media = row.Int(5);
    r.method = row.Text(6);
    r.language = row.Short(7);
    return r;
}

void SQLiteUsageEntity::Apply(const Row& r)
{
    DataElementManager& elements = DataElementManager::Instance();
    SetImageId(r.imageId);
    SetUsername(r.username);
    SetUsageDateTime(r.usageDateTime);
    // The code is looked up within the named enumeration, so m_rows can hold plain numbers and the
    // definitions are resolved only when a row is applied.
    SetMediaLabel(elements.OptionByCode("MetadataUsageMedia", r.media));
    SetMethod(r.method);
    SetLanguageLabel(elements.LanguageByCode(r.language));
    SetUsageId(r.usageId);
    SetDirty(false);
}

void SQLiteUsageEntity::Load(long id)
{
    DatabaseLock lock;
    // The whole row converts before the object changes, so a bad value changes nothing.
    SQLiteStatement::Query(
        Site(110), [this](const SQLiteRow& row) { Apply(ReadRow(row)); },
        "SELECT usageId, imageId, username, usageDate, usageTime, mediaLabel, method, "
        "languageLabel FROM QNUsage WHERE usageId = '%ld'",
        id);
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteUsageEntity::KeepForRollBack()
{
    const long id = GetUsageId();
    const bool dirty = IsDirty();
    // Captured by value, because Save or Remove will have changed both by the time the undo runs.
    // Other fields keep their current values after a rollback.
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetUsageId(id);
        SetDirty(dirty);
    });
}

void SQLiteUsageEntity::Save()
{
    DatabaseLock lock;
    KeepForRollBack();
    // Split once, so the date and time texts in either statement come from the same value.
    const DatabaseDateTime when(GetUsageDateTime());
    if (IsStored()) {
        SQLiteStatement::Run(Site(141),
                             "UPDATE QNUsage SET imageId = '%ld', username = '%q', usageDate = "
                             "'%q', usageTime = '%q', mediaLabel = '%d', method = '%q', "
                             "languageLabel = '%d' WHERE usageId = '%ld'",
                             GetImageId(), GetUsername(), when.GetDatabaseDateText(),
                             when.GetDatabaseTimeText(), CodeOf(GetMediaLabel()), GetMethod(),
                             CodeOf(GetLanguageLabel()), GetUsageId());
    } else {
        SQLiteStatement::Run(Site(163),
                             "INSERT INTO QNUsage (usageId, imageId, username, usageDate, "
                             "usageTime, mediaLabel, method, languageLabel) VALUES (NULL, '%ld', "
                             "'%q', '%q', '%q', '%d', '%q', '%d')",
                             GetImageId(), GetUsername(), when.GetDatabaseDateText(),
                             when.GetDatabaseTimeText(), CodeOf(GetMediaLabel()), GetMethod(),
                             CodeOf(GetLanguageLabel()));
        // Read under the same lock as the insert, since a later insert on the connection would
        // replace it. The NULL id in the insert relies on usageId being the integer primary key.
        SetUsageId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

void SQLiteUsageEntity::Reload()
{
    // Load takes the lock again, so DatabaseLock must allow nested use by one thread.
    DatabaseLock lock;
    if (IsStored())
        Load(GetUsageId());
}

void SQLiteUsageEntity::Remove()
{
    DatabaseLock lock;
    if (!IsStored())
        return;
    SQLiteStatement::Run(Site(193), "DELETE FROM QNUsage WHERE usageId = '%ld'", GetUsageId());
    // A failed delete never gets here, so the object keeps its id; the undo must capture that id
    // before it becomes -1.
    KeepForRollBack();
    SetUsageId(-1);
}

bool SQLiteUsageEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    // Rows are collected apart from the cache, which is already empty. If a row fails to convert
    // halfway, Next finds nothing instead of part of a list.
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(214), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT usageId, imageId, username, usageDate, usageTime, mediaLabel, method, "
        "languageLabel FROM QNUsage WHERE imageId = '%ld'",
        imageId);
    m_rows = std::move(rows);
    return !m_rows.empty();
}

// At the end it returns false and leaves the object holding the last row applied; only another
// LoadForImage rewinds the cursor.
bool SQLiteUsageEntity::Next()
{
    DatabaseLock lock;
    if (m_cursor >= m_rows.size())
        return false;
    Apply(m_rows[m_cursor]);
    ++m_cursor;
    return true;
}

} // namespace QN
