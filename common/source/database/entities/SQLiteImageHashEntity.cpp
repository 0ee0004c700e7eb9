/*
 * Keeps the table QNImageHash, which holds a picture's content and file hashes and its perceptual
 * hash with three turned variants. EnsureTable creates the table or adds newer columns, and the
 * hash queries other than LoadFileFacts rely on these being there. Filling goes in pages:
 * FilesWithout lists pictures without a row and StoreIfUnchanged writes their hashes if the
 * picture is still the same, while PerceptualWithoutTurns and StoreTurnedHashes do this for rows
 * that lack the turns. The searches for work to do can be stopped through m_stop. Perceptual
 * hashes are unsigned in memory and signed in the database.
 */
#include "database/entities/SQLiteImageHashEntity.h"

#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <memory>

namespace QN {

namespace {

// Callers pass __LINE__, so an error names the statement that failed.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// Written beside the perceptual hash, because 0 is also the column's default and cannot tell by
// itself whether a hash is known.
std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

// SQLite integers are signed with 64 bits, so the hash is stored by its bit pattern and needs a
// long of that size. A hash with all 64 bits set is stored as -1 and becomes the same hash again
// when cast back on reading.
long Signed(std::uint64_t hash) { return static_cast<long>(hash); }

// Expects the columns id, hash and the three turned hashes in this order; both queries that use it
// must keep to that.
StoredPerceptualHash PerceptualRow(const SQLiteRow& row)
{
    StoredPerceptualHash hashes;
    hashes.imageId = row.Long(0);
    hashes.hash = static_cast<std::uint64_t>(row.Long(1));
    // The turned hashes count as known only when all three are there. One NULL makes the set
    // unknown, and turnedHashes is then not filled.
    hashes.hasTurnedHashes = !row.IsNull(2) && !row.IsNull(3) && !row.IsNull(4);
    if (hashes.hasTurnedHashes)
        for (int t = 0; t < 3; ++t)
            hashes.turnedHashes[static_cast<std::size_t>(t)] = static_cast<std::uint64_t>(row.Long(2 + t));
    return hashes;
}

} // namespace

SQLiteImageHashEntity::SQLiteImageHashEntity() = default;

// Takes finished SQL, so callers with parameters run SQLiteStatement::Format first. The line is
// the caller's, which keeps error sites apart although the queries all pass through here.
void SQLiteImageHashEntity::StoppableQuery(int line, const std::function<void(const SQLiteRow&)>& onRow,
                                           const std::string& sql)
{
    SQLiteReaderConnection::Query(Site(line), sql, onRow, m_stop);
}

SQLiteImageHashEntity::~SQLiteImageHashEntity() = default;

// True when the table was created or extended, false when it was already complete.
bool SQLiteImageHashEntity::EnsureTable()
{
    // Covers the look at the schema and the change together, so two callers taking this lock
    // cannot both find the table missing and both create it.
    DatabaseLock lock;
    int tables = 0;
    SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { tables = row.Int(0); },
                           "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'QNImageHash'");
    int turnColumns = 0;
    int fileColumns = 0;
    if (tables > 0) {
        // One column stands for all three turned ones, because they are added together below and
        // rolled back together on an error.
        SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { turnColumns = row.Int(0); },
                               "SELECT COUNT(*) FROM pragma_table_info('QNImageHash') WHERE name = 'turned90Hash'");
        SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { fileColumns = row.Int(0); },
                               "SELECT COUNT(*) FROM pragma_table_info('QNImageHash') WHERE name = 'fileHash'");
    }
    if (tables > 0 && turnColumns > 0 && fileColumns > 0)
        return false;
    // The same definition as data/catalogue.sql.
    Database* database = Database::Instance();
    // Makes the schema change all or nothing. Without a Database instance the statements run
    // without this savepoint.
    const std::string savepoint = "qn_image_hash_table";
    if (database)
        database->Savepoint(savepoint);
    try {
        if (tables == 0) {
            SQLiteStatement::Run(Site(__LINE__),
                                 "CREATE TABLE QNImageHash ("
                                 " imageId INTEGER PRIMARY KEY,"
                                 " contentHash TEXT NOT NULL DEFAULT '',"
                                 " perceptualHash INTEGER NOT NULL DEFAULT 0,"
                                 " perceptualKnown TEXT NOT NULL DEFAULT 'N',"
                                 " turned90Hash INTEGER, turned180Hash INTEGER, turned270Hash INTEGER,"
                                 " fileHash TEXT)");
            // The two indexes serve the two halves of the UNION in FindByContent.
            SQLiteStatement::Run(Site(__LINE__), "CREATE INDEX QNImageHashByContent ON QNImageHash (contentHash)");
            SQLiteStatement::Run(Site(__LINE__), "CREATE INDEX QNImageHashByFile ON QNImageHash (fileHash)");
        } else {
            // Columns without a default: SQLite adds them without rewriting the rows, and the
            // rows read NULL (not known) until the background hashing fills them.
            if (turnColumns == 0) {
                SQLiteStatement::Run(Site(__LINE__), "ALTER TABLE QNImageHash ADD COLUMN turned90Hash INTEGER");
                SQLiteStatement::Run(Site(__LINE__), "ALTER TABLE QNImageHash ADD COLUMN turned180Hash INTEGER");
                SQLiteStatement::Run(Site(__LINE__), "ALTER TABLE QNImageHash ADD COLUMN turned270Hash INTEGER");
            }
            if (fileColumns == 0) {
                // The column must exist before the index on it can be made.
                SQLiteStatement::Run(Site(__LINE__), "ALTER TABLE QNImageHash ADD COLUMN fileHash TEXT");
                SQLiteStatement::Run(Site(__LINE__),
                                     "CREATE INDEX IF NOT EXISTS QNImageHashByFile ON QNImageHash (fileHash)");
            }
        }
    } catch (...) {
        // Undone before the error is passed on. A table left with turned90Hash but without the
        // other two would pass the check above as complete, and later statements would fail on the
        // missing columns.
        if (database)
            database->RollbackToSavepoint(savepoint, false);
        throw;
    }
    if (database)
        database->ReleaseSavepoint(savepoint);
    return true;
}

// The turned hashes are NULL unless they are known (CASE without ELSE).
#define QN_TURNED_VALUES \
    "CASE '%q' WHEN 'Y' THEN '%ld' END, CASE '%q' WHEN 'Y' THEN '%ld' END, CASE '%q' WHEN 'Y' THEN '%ld' END"
// Supplies a flag and a value for each of the three CASE expressions, in the order of their
// placeholders. The argument is evaluated six times, so it should be a plain variable. The numbers
// arrive as quoted text and become integers through the type of the columns.
#define QN_TURNED_ARGUMENTS(h) \
    YesNo((h).hasTurnedHashes), Signed((h).turnedHashes[0]), YesNo((h).hasTurnedHashes), \
        Signed((h).turnedHashes[1]), YesNo((h).hasTurnedHashes), Signed((h).turnedHashes[2])

// Writes the row whether or not one exists. Selecting from QNImage means that an id without a
// picture inserts nothing, so no orphan arises; the caller is not told of that case.
void SQLiteImageHashEntity::Store(const ImageHashes& hashes)
{
    // REPLACE exchanges the complete row. Turned hashes stored earlier become NULL if the new set
    // has none, and an empty file hash is stored as empty text, not as NULL.
    SQLiteStatement::Run(Site(__LINE__),
                         "INSERT OR REPLACE INTO QNImageHash (imageId, contentHash, perceptualHash, perceptualKnown, "
                         "turned90Hash, turned180Hash, turned270Hash, fileHash) "
                         "SELECT imageId, '%q', '%ld', '%q', " QN_TURNED_VALUES ", '%q' "
                         "FROM QNImage WHERE imageId = '%ld'",
                         hashes.contentHash, Signed(hashes.perceptualHash), YesNo(hashes.hasPerceptualHash),
                         QN_TURNED_ARGUMENTS(hashes), hashes.fileHash, hashes.imageId);
}

// For hashes worked out while the catalogue may have moved on. True means the row was written;
// false means the picture is gone, has changed, or has a row already.
bool SQLiteImageHashEntity::StoreIfUnchanged(const ImageHashes& hashes, const ImageFileFacts& facts)
{
    // Held over both statements, because changes() reports on the connection's latest write, and
    // another write in between would give its count instead.
    DatabaseLock lock;
    // The facts are compared with the picture's present row. If, say, the file was imported again
    // during hashing and importTime differs, the SELECT yields nothing and the outdated hashes are
    // dropped. The NOT IN lets an existing row win, so a plain INSERT meets no duplicate key.
    SQLiteStatement::Run(Site(__LINE__),
                         "INSERT INTO QNImageHash (imageId, contentHash, perceptualHash, perceptualKnown, "
                         "turned90Hash, turned180Hash, turned270Hash, fileHash) "
                         "SELECT imageId, '%q', '%ld', '%q', " QN_TURNED_VALUES ", '%q' "
                         "FROM QNImage WHERE imageId = '%ld' AND "
                         "storageId = '%ld' AND formatId = '%ld' AND overspillFileName = '%q' AND "
                         "importDate = '%ld' AND importTime = '%ld' AND fileSize = '%ld' AND "
                         "imageId NOT IN (SELECT imageId FROM QNImageHash)",
                         hashes.contentHash, Signed(hashes.perceptualHash), YesNo(hashes.hasPerceptualHash),
                         QN_TURNED_ARGUMENTS(hashes), hashes.fileHash, hashes.imageId, facts.storageId,
                         facts.formatCode, facts.overspillFileName, facts.importDate, facts.importTime,
                         facts.fileSize);
    long changes = 0;
    SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { changes = row.Long(0); }, "SELECT changes()");
    return changes > 0;
}

// Without a row it returns false and leaves the caller's object untouched.
bool SQLiteImageHashEntity::Load(long imageId, ImageHashes& hashes)
{
    bool found = false;
    SQLiteStatement::Query(Site(__LINE__),
                           [&](const SQLiteRow& row) {
                               found = true;
                               hashes.imageId = imageId;
                               hashes.contentHash = row.Text(0);
                               hashes.fileHash = row.Text(1);
                               hashes.hasPerceptualHash = row.Text(2) == "Y";
                               hashes.perceptualHash = static_cast<std::uint64_t>(row.Long(3));
                               // Stricter than the columns alone: turned hashes count only beside
                               // a known perceptual hash.
                               hashes.hasTurnedHashes =
                                   hashes.hasPerceptualHash && !row.IsNull(4) && !row.IsNull(5) && !row.IsNull(6);
                               // Cleared first, since the caller's object may still hold the
                               // turned hashes of another picture.
                               hashes.turnedHashes = {};
                               if (hashes.hasTurnedHashes)
                                   for (int t = 0; t < 3; ++t)
                                       hashes.turnedHashes[static_cast<std::size_t>(t)] =
                                           static_cast<std::uint64_t>(row.Long(4 + t));
                           },
                           "SELECT contentHash, COALESCE(fileHash, ''), perceptualKnown, perceptualHash, "
                           "turned90Hash, turned180Hash, turned270Hash FROM QNImageHash WHERE imageId = '%ld'",
                           imageId);
    return found;
}

void SQLiteImageHashEntity::Remove(long imageId)
{
    // An id without a row is no error; the statement then deletes nothing.
    SQLiteStatement::Run(Site(__LINE__), "DELETE FROM QNImageHash WHERE imageId = '%ld'", imageId);
}

// Finds pictures whose content hash or file hash equals the given text. UNION removes duplicates,
// so a picture that matches in both columns appears once, and the join leaves out hash rows whose
// picture no longer exists.
std::vector<ContentHashMatch> SQLiteImageHashEntity::FindByContent(const std::string& contentHash)
{
    std::vector<ContentHashMatch> matches;
    // An empty text would match the rows whose content hash is not set, as that column defaults to
    // empty text, and so report unrelated pictures as equal.
    if (contentHash.empty())
        return matches;
    // Each side through its own index.
    SQLiteStatement::Query(Site(__LINE__),
                           [&](const SQLiteRow& row) {
                               // Id, import date and import time; the last two come from the
                               // picture's row, not from the hash row.
                               matches.push_back({row.Long(0), row.Long(1), row.Long(2)});
                           },
                           "SELECT h.imageId, i.importDate, i.importTime FROM QNImageHash h "
                           "JOIN QNImage i ON i.imageId = h.imageId WHERE h.imageId IN "
                           "(SELECT imageId FROM QNImageHash WHERE contentHash = '%q' UNION "
                           "SELECT imageId FROM QNImageHash WHERE fileHash = '%q') "
                           "ORDER BY h.imageId",
                           contentHash, contentHash);
    return matches;
}

// Pages by key: the next call passes the last id it received. With ids 3, 5 and 9 and a limit of
// 2, afterId 0 gives 3 and 5, and afterId 5 gives 9. Rows added or removed between calls do not
// shift the pages, as they would with an offset.
std::vector<StoredPerceptualHash> SQLiteImageHashEntity::LoadPerceptualHashes(long afterId, int limit)
{
    std::vector<StoredPerceptualHash> hashes;
    SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { hashes.push_back(PerceptualRow(row)); },
                           "SELECT h.imageId, h.perceptualHash, h.turned90Hash, h.turned180Hash, h.turned270Hash "
                           "FROM QNImageHash h "
                           "JOIN QNImage i ON i.imageId = h.imageId WHERE h.imageId > '%ld' AND "
                           "h.perceptualKnown = 'Y' ORDER BY h.imageId LIMIT %d",
                           afterId, limit);
    return hashes;
}

std::vector<StoredPerceptualHash> SQLiteImageHashEntity::PerceptualWithoutTurns(long afterId, int limit)
{
    std::vector<StoredPerceptualHash> hashes;
    // The three NULL columns hold the places that PerceptualRow reads, so each result comes back
    // without turned hashes. A missing turned90Hash is taken as the sign that the turns are still
    // to be worked out.
    StoppableQuery(__LINE__, [&](const SQLiteRow& row) { hashes.push_back(PerceptualRow(row)); },
                   SQLiteStatement::Format(Site(__LINE__),
                                           "SELECT h.imageId, h.perceptualHash, NULL, NULL, NULL FROM QNImageHash h "
                                           "JOIN QNImage i ON i.imageId = h.imageId WHERE h.imageId > '%ld' AND "
                                           "h.perceptualKnown = 'Y' AND h.turned90Hash IS NULL ORDER BY h.imageId LIMIT %d",
                                           afterId, limit));
    return hashes;
}

long SQLiteImageHashEntity::CountWithoutTurns()
{
    long count = 0;
    // Uses the same conditions as PerceptualWithoutTurns; the two must change together, or the
    // count no longer fits the rows that are listed.
    StoppableQuery(__LINE__, [&](const SQLiteRow& row) { count = row.Long(0); },
                   "SELECT COUNT(*) FROM QNImageHash h JOIN QNImage i ON i.imageId = h.imageId "
                   "WHERE h.perceptualKnown = 'Y' AND h.turned90Hash IS NULL");
    return count;
}

// Fills in the turns of an existing row and returns false if no row qualified. It does not look at
// hasTurnedHashes, so the caller must have set all three values.
bool SQLiteImageHashEntity::StoreTurnedHashes(const StoredPerceptualHash& hashes)
{
    DatabaseLock lock;
    // Comparing the perceptual hash refuses turns that belong to an earlier version of the
    // picture. The test for NULL lets the first writer win, so a second call with the same hashes
    // returns false.
    SQLiteStatement::Run(Site(__LINE__),
                         "UPDATE QNImageHash SET turned90Hash = '%ld', turned180Hash = '%ld', turned270Hash = '%ld' "
                         "WHERE imageId = '%ld' AND perceptualKnown = 'Y' AND perceptualHash = '%ld' AND "
                         "turned90Hash IS NULL",
                         Signed(hashes.turnedHashes[0]), Signed(hashes.turnedHashes[1]),
                         Signed(hashes.turnedHashes[2]), hashes.imageId, Signed(hashes.hash));
    // Read under the same lock as the UPDATE, so the number is that of this statement.
    long changes = 0;
    SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { changes = row.Long(0); }, "SELECT changes()");
    return changes > 0;
}

// Lists pictures without a hash row, in pages by id. The facts gathered here are the ones
// StoreIfUnchanged compares later, so a column added to one belongs in the other too.
std::vector<ImageFileFacts> SQLiteImageHashEntity::FilesWithout(long afterId, int limit)
{
    std::vector<ImageFileFacts> files;
    StoppableQuery(__LINE__,
                           [&](const SQLiteRow& row) {
                               // The values are kept as stored, with the format as its bare code,
                               // so that the later comparison is made against the same values.
                               ImageFileFacts facts;
                               facts.imageId = row.Long(0);
                               facts.storageId = row.Long(1);
                               facts.formatCode = row.Long(2);
                               facts.overspillFileName = row.Text(3);
                               facts.importDate = row.Long(4);
                               facts.importTime = row.Long(5);
                               facts.fileSize = row.Long(6);
                               files.push_back(std::move(facts));
                           },
                           SQLiteStatement::Format(Site(__LINE__),
                                                   "SELECT imageId, storageId, formatId, overspillFileName, importDate, "
                                                   "importTime, fileSize FROM QNImage "
                                                   "WHERE imageId > '%ld' AND imageId NOT IN (SELECT imageId FROM QNImageHash) "
                                                   "ORDER BY imageId LIMIT %d",
                                                   afterId, limit));
    return files;
}

long SQLiteImageHashEntity::CountWithout()
{
    long count = 0;
    // Shares its condition with FilesWithout but has no page limits, so it counts everything that
    // is still to be hashed.
    StoppableQuery(__LINE__, [&](const SQLiteRow& row) { count = row.Long(0); },
                   "SELECT COUNT(*) FROM QNImage WHERE imageId NOT IN (SELECT imageId FROM QNImageHash)");
    return count;
}

// Works in two steps: a stoppable search for hash rows without a picture, then deletion in slices.
// The result is the number of rows really deleted, which can be less than the number found.
long SQLiteImageHashEntity::RemoveOrphans()
{
    // Looked for first, where it can be stopped (a read of every row): a catalogue without
    // any is not written to.
    std::vector<long> orphans;
    StoppableQuery(__LINE__, [&](const SQLiteRow& row) { orphans.push_back(row.Long(0)); },
                   "SELECT imageId FROM QNImageHash WHERE imageId NOT IN (SELECT imageId FROM QNImage) "
                   "ORDER BY imageId");
    long removed = 0;
    // Slices keep each statement and each hold of the lock short. If OrphanSlice were 500, 1200
    // orphans would go as 0 to 499, 500 to 999 and 1000 to 1199.
    for (std::size_t from = 0; from < orphans.size(); from += OrphanSlice) {
        // Stopping takes effect between slices; what has been deleted until then stays deleted and
        // is counted.
        if (m_stop && m_stop->load())
            break;
        std::string list;
        // The last slice may be shorter, so its end is capped at the size of the list.
        const std::size_t to = std::min(orphans.size(), from + OrphanSlice);
        for (std::size_t i = from; i < to; ++i)
            list += (list.empty() ? "" : ",") + std::to_string(orphans[i]);
        // A picture that came in meanwhile under such an id keeps its row.
        DatabaseLock lock;
        // The lock lasts for one pass of the loop, so other users of the catalogue can get in
        // between two slices.
        SQLiteStatement::RunText(Site(__LINE__),
                                 "DELETE FROM QNImageHash WHERE imageId IN (" + list +
                                     ") AND NOT EXISTS (SELECT 1 FROM QNImage i WHERE i.imageId = "
                                     "QNImageHash.imageId)");
        // Added up slice by slice, because changes() covers just the latest DELETE. It must run
        // before the lock is released.
        SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { removed += row.Long(0); },
                               "SELECT changes()");
    }
    return removed;
}

// Reads pictures with whatever hashes are known, and also works on a catalogue whose hash table is
// missing or older, without altering it. Each of the three selects gives the same sixteen columns
// and fills the gaps with constants, so one callback can read them all.
std::vector<StoredFileFacts> SQLiteImageHashEntity::LoadFileFacts(long afterId, int limit)
{
    // Keeps the schema found here valid for the select chosen below, since EnsureTable changes the
    // table under the same lock.
    DatabaseLock lock;
    int tables = 0;
    SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { tables = row.Int(0); },
                           "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'QNImageHash'");
    std::vector<StoredFileFacts> facts;
    // Reads by position. A column added to one select must be added at the same place in the other
    // two.
    const auto take = [&](const SQLiteRow& row) {
        StoredFileFacts f;
        f.imageId = row.Long(0);
        f.storageId = row.Long(1);
        f.formatCode = row.Long(2);
        f.overspillFileName = row.Text(3);
        f.fileSize = row.Long(4);
        f.width = row.Long(5);
        f.height = row.Long(6);
        f.contentHash = row.Text(7);
        f.fileHash = row.Text(8);
        f.hasPerceptualHash = row.Text(9) == "Y";
        f.perceptualHash = static_cast<std::uint64_t>(row.Long(10));
        // The selects that give NULL for the turned hashes end up with false here, so the loop
        // below does not run for them.
        f.hasTurnedHashes = f.hasPerceptualHash && !row.IsNull(11) && !row.IsNull(12) && !row.IsNull(13);
        if (f.hasTurnedHashes)
            for (int t = 0; t < 3; ++t)
                f.turnedHashes[static_cast<std::size_t>(t)] = static_cast<std::uint64_t>(row.Long(11 + t));
        f.importDate = row.Long(14);
        f.importTime = row.Long(15);
        facts.push_back(std::move(f));
    };
    // Both names must be found. A table with just one of them gives 1 and is read in the older
    // form, in which the file hash is empty and the turns are unknown.
    int fileColumns = 0;
    if (tables > 0)
        SQLiteStatement::Query(Site(__LINE__), [&](const SQLiteRow& row) { fileColumns = row.Int(0); },
                               "SELECT COUNT(*) FROM pragma_table_info('QNImageHash') WHERE name IN "
                               "('fileHash', 'turned90Hash')");
    // The LEFT JOIN keeps pictures that have no hash row; COALESCE then gives them empty hashes
    // and 'N', the same as the select for a catalogue without the table.
    if (tables > 0 && fileColumns == 2)
        SQLiteStatement::Query(Site(__LINE__), take,
                               "SELECT i.imageId, i.storageId, i.formatId, i.overspillFileName, i.fileSize, "
                               "i.width, i.height, COALESCE(h.contentHash, ''), COALESCE(h.fileHash, ''), "
                               "COALESCE(h.perceptualKnown, 'N'), COALESCE(h.perceptualHash, 0), h.turned90Hash, "
                               "h.turned180Hash, h.turned270Hash, i.importDate, i.importTime FROM QNImage i "
                               "LEFT JOIN QNImageHash h ON h.imageId = i.imageId WHERE i.imageId > '%ld' "
                               "ORDER BY i.imageId LIMIT %d",
                               afterId, limit);
    else if (tables > 0)
        // A table from before the turned hashes and the file hash.
        SQLiteStatement::Query(Site(__LINE__), take,
                               "SELECT i.imageId, i.storageId, i.formatId, i.overspillFileName, i.fileSize, "
                               "i.width, i.height, COALESCE(h.contentHash, ''), '', "
                               "COALESCE(h.perceptualKnown, 'N'), COALESCE(h.perceptualHash, 0), NULL, NULL, NULL, "
                               "i.importDate, i.importTime FROM QNImage i "
                               "LEFT JOIN QNImageHash h ON h.imageId = i.imageId "
                               "WHERE i.imageId > '%ld' ORDER BY i.imageId LIMIT %d",
                               afterId, limit);
    else
        SQLiteStatement::Query(Site(__LINE__), take,
                               "SELECT imageId, storageId, formatId, overspillFileName, fileSize, width, height, '', "
                               "'', 'N', 0, NULL, NULL, NULL, importDate, importTime "
                               "FROM QNImage WHERE imageId > '%ld' ORDER BY imageId LIMIT %d",
                               afterId, limit);
    return facts;
}

// False for an empty table, where date and time stay untouched, and also for a date outside the
// accepted range, where both have been overwritten already. Callers should use them only when the
// result is true.
bool SQLiteImageHashEntity::NewestImport(long& date, long& time)
{
    // New pictures take the next id, so the highest id came in last: one look-up by the key.
    bool found = false;
    SQLiteStatement::Query(Site(__LINE__),
                           [&](const SQLiteRow& row) {
                               date = row.Long(0);
                               time = row.Long(1);
                               // Both ends are excluded: 20240518 is accepted, 0 and 99999999 are
                               // not.
                               found = date > 0 && date < 99999999;
                           },
                           "SELECT importDate, importTime FROM QNImage ORDER BY imageId DESC LIMIT 1");
    return found;
}

#undef QN_TURNED_VALUES
#undef QN_TURNED_ARGUMENTS

} // namespace QN
