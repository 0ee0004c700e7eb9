/*
 * Keeps picture thumbnails as encoded text in QNThumbnail and turns them back into bytes. Store
 * encodes before it takes the database lock and Load decodes after releasing it, so the lock
 * covers the statements and not the conversion. GetImageIdsWithout finds the pictures of a status
 * that still lack a thumbnail, using a reader connection and a stop flag the caller may set.
 */
#include "database/entities/SQLiteThumbnailEntity.h"

#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "database/entities/BlobText.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"

#include <string>
#include <vector>

namespace QN {

namespace {

// Each failure reports its code and the fixed line of its site.
SQLiteSite Site(int code, int line) { return SQLiteSite{code, __FILE__, line}; }

// Raises the failures that are found here and not by SQLite, such as a missing or duplicate row,
// with the same kind of fixed line number as Site.
[[noreturn]] void Fail(int code, int line, const char* message)
{
    throw QNDatabaseException(code, SourceName(__FILE__), line, message);
}

} // namespace

SQLiteThumbnailEntity::SQLiteThumbnailEntity() = default;

SQLiteThumbnailEntity::~SQLiteThumbnailEntity() = default;

void SQLiteThumbnailEntity::Store(const ByteBuffer& bytes, long imageId)
{
    // Encoded before the database is locked; the block goes away on every path.
    const int size = bytes.GetSize();
    // A negative size is treated as 0. The block is later passed on as a C string, so the encoding
    // has to end with its NUL inside this capacity.
    std::vector<unsigned char> encoded(EncodedCapacity(size > 0 ? size : 0));
    EncodeBinary(bytes.GetData(), size, encoded.data());
    const char* text = reinterpret_cast<const char*>(encoded.data());

    DatabaseLock lock;
    int rows = 0;
    // The count decides between update and insert. Both steps run under one lock, so no other
    // holder of the lock can add a row in between.
    SQLiteStatement::Query(Site(DatabaseCode::StatementFailed, 73),
                           [&](const SQLiteRow& row) { rows = row.Int(0); },
                           "SELECT COUNT(imageId) FROM QNThumbnail WHERE imageId = '%ld'", imageId);
    if (rows == 1) {
        SQLiteStatement::Run(Site(DatabaseCode::ThumbnailStoreFailed, 85),
                             "UPDATE QNThumbnail SET thumbnail = '%q' WHERE imageId = '%ld'", text,
                             imageId);
    } else if (rows == 0) {
        SQLiteStatement::Run(Site(DatabaseCode::ThumbnailStoreFailed, 96),
                             "INSERT INTO QNThumbnail (imageId, thumbnail) VALUES ('%ld', '%q')",
                             imageId, text);
    } else {
        Fail(DatabaseCode::ThumbnailStoreFailed, 101, "More than one thumbnail entry for an image");
    }
}

void SQLiteThumbnailEntity::Load(ByteBuffer& bytes, long imageId)
{
    {
        DatabaseLock lock;
        // The text with its terminating NUL; with several rows the last one wins.
        bool found = false;
        SQLiteStatement::Query(Site(DatabaseCode::ThumbnailLoadFailed, 122),
                               [&](const SQLiteRow& row) {
                                   const std::string text = row.Text(0);
                                   // The extra byte takes the NUL along: a text of 8 characters
                                   // fills 9 bytes. DecodeBinary is given no length, so the NUL is
                                   // what ends its input.
                                   bytes.Assign(text.c_str(), static_cast<int>(text.size()) + 1);
                                   found = true;
                               },
                               "SELECT thumbnail FROM QNThumbnail WHERE imageId = '%ld'", imageId);
        // Without a row the callback never ran, so the caller's buffer still has its former
        // content.
        if (!found)
            Fail(DatabaseCode::NotFound, 126, "Thumbnail not in database.");
    }

    // The bytes are never more than the text's characters. A text that is no encoding is a
    // failure, never a byte count.
    std::vector<unsigned char> decoded(static_cast<size_t>(bytes.GetSize()));
    // Decoding needs a block of its own because bytes is the source here; it receives the result
    // only after the count has been checked.
    const int count = DecodeBinary(bytes.GetData(), decoded.data());
    if (count < 0)
        Fail(DatabaseCode::ThumbnailLoadFailed, 131, "Thumbnail in database is not valid.");
    bytes.Assign(decoded.data(), count);
}

void SQLiteThumbnailEntity::Remove(long imageId)
{
    SQLiteStatement::Run(Site(DatabaseCode::ThumbnailDeleteFailed, 152),
                         "DELETE FROM QNThumbnail WHERE imageId = '%ld'", imageId);
}

// Returns the ids in ascending order. NOT IN would match nothing if QNThumbnail held a NULL
// imageId; Store always writes a number there.
std::vector<long> SQLiteThumbnailEntity::GetImageIdsWithout(int status, const std::atomic<bool>* stop)
{
    std::vector<long> ids;
    // One site serves both formatting and running the statement, so either failure reports the
    // same line.
    const SQLiteSite site = Site(DatabaseCode::StatementFailed, __LINE__);
    SQLiteReaderConnection::Query(site,
                                  SQLiteStatement::Format(site,
                                                          "SELECT imageId FROM QNImage WHERE statusLabel = '%d' AND "
                                                          "imageId NOT IN (SELECT imageId FROM QNThumbnail) ORDER BY imageId",
                                                          status),
                                  [&](const SQLiteRow& row) { ids.push_back(row.Long(0)); }, stop);
    return ids;
}

} // namespace QN
