/*
 * Maps a storage object to its row in QNStorage and maintains the storageId that picture rows in
 * QNImage carry. Reading has two stages: ReadRow converts a result row into a plain Row, and Apply
 * copies that Row into the object. LoadOne runs both for a single row, while LoadAll caches the
 * converted rows and Next applies them one per call. Save and Remove also register an undo of the
 * id and dirty flag, so the object follows the database when the transaction rolls back.
 */
#include "database/entities/SQLiteStorageEntity.h"

#include "database/ColumnText.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <optional>

namespace QN {

namespace {

// Every failure is a statement failure at the fixed line of its site.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

} // namespace

SQLiteStorageEntity::SQLiteStorageEntity() : m_cursor(0), m_count(0) {}

SQLiteStorageEntity::~SQLiteStorageEntity() = default;

// Columns are read by position, so the selects in Load, LoadForImage and LoadAll must all list
// storageId, volumeName, path, fixedMedia, writableMedia in this order.
SQLiteStorageEntity::Row SQLiteStorageEntity::ReadRow(const SQLiteRow& row)
{
    return Row{row.Long(0), row.Text(1), row.Text(2), row.Flag(3), row.Flag(4)};
}

// The dirty flag is cleared last, so whatever the setters do to it, the object ends up matching
// its row.
void SQLiteStorageEntity::Apply(const Row& row)
{
    SetVolumeName(row.volumeName);
    SetPath(row.path);
    SetFixedMedia(row.fixedMedia);
    SetWritableMedia(row.writableMedia);
    SetStorageId(row.id);
    SetDirty(false);
}

// The format must hold exactly one %ld, which takes the id; line is the number a failure reports.
void SQLiteStorageEntity::LoadOne(int line, const char* format, long id)
{
    DatabaseLock lock;
    // Converted completely before anything changes, so a bad column changes nothing.
    std::optional<Row> found;
    SQLiteStatement::Query(Site(line),
                           [&](const SQLiteRow& row) {
                               // Only the first row counts; later ones are not even converted.
                               if (!found)
                                   found = ReadRow(row);
                           },
                           format, id);
    if (found)
        Apply(*found);
}

void SQLiteStorageEntity::Load(long id)
{
    LoadOne(87,
            "SELECT storageId, volumeName, path, fixedMedia, writableMedia FROM QNStorage WHERE "
            "storageId = '%ld'",
            id);
}

void SQLiteStorageEntity::LoadForImage(long imageId)
{
    // The inner select finds the storageId in the picture's row. An unknown picture, or a
    // storageId without a storage row, gives no result, and LoadOne then changes nothing.
    LoadOne(106,
            "SELECT storageId, volumeName, path, fixedMedia, writableMedia FROM QNStorage WHERE "
            "storageId IN (SELECT storageId FROM QNImage WHERE imageId = '%ld')",
            imageId);
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteStorageEntity::KeepForRollBack()
{
    const long id = GetStorageId();
    const bool dirty = IsDirty();
    // Id and flag are captured by value, because the object already holds the new ones when the
    // undo runs. The other fields are not put back.
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetStorageId(id);
        SetDirty(dirty);
    });
}

void SQLiteStorageEntity::Save()
{
    DatabaseLock lock;
    // Registered before the write, while the old id and flag are still in place. If a new storage
    // gets id 12 and the transaction rolls back, the object returns to its earlier id instead of
    // naming a row that is gone.
    KeepForRollBack();
    if (IsStored()) {
        // The two flags are stored as the text of BoolToYesNo, which ReadRow turns back with
        // row.Flag.
        SQLiteStatement::Run(Site(131),
                             "UPDATE QNStorage SET volumeName = '%q', path = '%q', fixedMedia = "
                             "'%q', writableMedia = '%q' WHERE storageId = '%ld'",
                             GetVolumeName(), GetPath(), BoolToYesNo(GetFixedMedia()),
                             BoolToYesNo(GetWritableMedia()), GetStorageId());
    } else {
        SQLiteStatement::Run(Site(147),
                             "INSERT INTO QNStorage (storageId, volumeName, path, fixedMedia, "
                             "writableMedia) VALUES (NULL, '%q', '%q', '%q', '%q')",
                             GetVolumeName(), GetPath(), BoolToYesNo(GetFixedMedia()),
                             BoolToYesNo(GetWritableMedia()));
        // The insert passes NULL as the id, so this relies on storageId being the table's integer
        // primary key. It is read while the lock is held, since another insert on the connection
        // would replace the value.
        SetStorageId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

bool SQLiteStorageEntity::AssignImage(long imageId)
{
    if (!IsStored())
        return false;
    SQLiteStatement::Run(Site(171), "UPDATE QNImage SET storageId = '%ld' WHERE imageId = '%ld'",
                         GetStorageId(), imageId);
    return true;
}

int SQLiteStorageEntity::CountImages()
{
    // -1 means the storage itself is not stored, as distinct from 0 for a stored one without
    // pictures.
    if (!IsStored())
        return -1;
    DatabaseLock lock;
    m_count = 0;
    SQLiteStatement::Query(Site(195), [this](const SQLiteRow& row) { m_count = row.Int(0); },
                           "SELECT COUNT(storageId) FROM QNImage WHERE storageId = '%ld'",
                           GetStorageId());
    return m_count;
}

int SQLiteStorageEntity::CountImagesWithFileName(const std::string& fileName)
{
    if (!IsStored())
        return -1;
    DatabaseLock lock;
    m_count = 0;
    SQLiteStatement::Query(Site(__LINE__), [this](const SQLiteRow& row) { m_count = row.Int(0); },
                           "SELECT COUNT(storageId) FROM QNImage WHERE storageId = '%ld' AND "
                           "overspillFileName = '%q'",
                           GetStorageId(), fileName);
    return m_count;
}

void SQLiteStorageEntity::Reload()
{
    // Unsaved changes are overwritten by the row's values; a storage that is not stored is left
    // alone.
    if (IsStored())
        Load(GetStorageId());
}

void SQLiteStorageEntity::Remove()
{
    DatabaseLock lock;
    if (!IsStored())
        return;
    SQLiteStatement::Run(Site(226), "DELETE FROM QNStorage WHERE storageId = '%ld'",
                         GetStorageId());
    // Comes after the delete, so a failing delete leaves the id as it was, but before the id is
    // reset, so the undo captures the old one.
    KeepForRollBack();
    SetStorageId(-1);
}

// Only fills the cache and rewinds the cursor; the object's own fields change with the first Next.
bool SQLiteStorageEntity::LoadAll()
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    SQLiteStatement::Query(Site(245), [this](const SQLiteRow& row) { m_rows.push_back(ReadRow(row)); },
                           "SELECT storageId, volumeName, path, fixedMedia, writableMedia FROM "
                           "QNStorage");
    return !m_rows.empty();
}

// With two cached rows the calls return true, true, false while the cursor goes 0, 1, 2. The last
// call leaves the object on the second row.
bool SQLiteStorageEntity::Next()
{
    if (m_cursor >= m_rows.size())
        return false;
    Apply(m_rows[m_cursor]);
    ++m_cursor;
    return true;
}

} // namespace QN
