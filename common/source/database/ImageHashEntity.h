#ifndef QN_DATABASE_IMAGEHASHENTITY_H
#define QN_DATABASE_IMAGEHASHENTITY_H

#include <array>
#include <cstdint>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace QN {

// The hashes of one picture (table QNImageHash, one row per picture): the content hash of
// the file it came from (ContentHash, empty when the file could not be read), the content hash
// of its own file as stored (the same for a picture copied unchanged; another for one converted
// at import; empty when not known), and the perceptual hash of its thumbnail (when it has one
// that decodes), with the perceptual hashes the thumbnail would have turned clockwise by 90, 180
// and 270 degrees (rows stored before they were kept have none).
struct ImageHashes {
    long imageId = -1;
    std::string contentHash;
    std::string fileHash;
    bool hasPerceptualHash = false;
    std::uint64_t perceptualHash = 0;
    bool hasTurnedHashes = false;
    std::array<std::uint64_t, 3> turnedHashes{};
};

// A picture's stored perceptual hash, for finding similar pictures.
struct StoredPerceptualHash {
    long imageId = -1;
    std::uint64_t hash = 0;
    bool hasTurnedHashes = false;
    std::array<std::uint64_t, 3> turnedHashes{};
};

// A catalogued picture whose file has a given content hash, and when it came in.
struct ContentHashMatch {
    long imageId = -1;
    long importDate = 0; // YYYYMMDD as stored
    long importTime = 0; // HHMMSS as stored
};

// Where a picture without hashes keeps its file, as its row says.
struct ImageFileFacts {
    long imageId = -1;
    long storageId = 1;
    long formatCode = 0; // the DBCode of its format option
    std::string overspillFileName;
    // What tells this picture from a later one that got its id after it was deleted.
    long importDate = 0;
    long importTime = 0;
    long fileSize = 0;
};

// What the catalogue says of a picture's file, for matching files to entries.
struct StoredFileFacts {
    long imageId = -1;
    long storageId = 1;
    long formatCode = 0;
    std::string overspillFileName;
    long fileSize = 0;
    long width = 0;
    long height = 0;
    long importDate = 0;     // YYYYMMDD as stored
    long importTime = 0;     // HHMMSS as stored
    std::string contentHash; // empty: none known
    std::string fileHash;    // its own file's, where stored; empty: not known
    bool hasPerceptualHash = false;
    std::uint64_t perceptualHash = 0;
    bool hasTurnedHashes = false;
    std::array<std::uint64_t, 3> turnedHashes{};
};

// Storage of the pictures' hashes. Rows of pictures that no longer exist are never reported.
class ImageHashEntity {
public:
    virtual ~ImageHashEntity() = default;

    // Adds the table and its indexes to a catalogue that lacks them, and the turned hashes' and
    // the file hash's columns to a table made before them; true when it added anything.
    virtual bool EnsureTable() = 0;
    // Writes the picture's row (replacing the one it had), only while the picture exists: the
    // check and the write are one statement, so a picture deleted meanwhile gets no row.
    virtual void Store(const ImageHashes& hashes) = 0;
    // For hashes worked out outside the database's lock from the facts FilesWithout gave: the
    // row is written only when the picture is still the one those facts describe and has no
    // row yet (it was not deleted, its id was not given to a new picture, nobody stored its
    // hashes meanwhile). True when the row was written.
    virtual bool StoreIfUnchanged(const ImageHashes& hashes, const ImageFileFacts& facts) = 0;
    // The picture's row into hashes (its imageId set); false, with hashes as they were, when
    // it has none.
    virtual bool Load(long imageId, ImageHashes& hashes) = 0;
    virtual void Remove(long imageId) = 0;
    // The pictures that came from a file with this content hash or whose own file has it,
    // ascending id.
    virtual std::vector<ContentHashMatch> FindByContent(const std::string& contentHash) = 0;
    // Up to limit pictures above afterId with a perceptual hash, ascending id (a caller reads
    // the catalogue page by page, so that nobody waits long for the database).
    virtual std::vector<StoredPerceptualHash> LoadPerceptualHashes(long afterId, int limit) = 0;
    // Up to limit pictures above afterId that have a perceptual hash but no turned hashes (rows
    // stored before those were kept), ascending id; hasTurnedHashes is false in each.
    virtual std::vector<StoredPerceptualHash> PerceptualWithoutTurns(long afterId, int limit) = 0;
    // Pictures that PerceptualWithoutTurns would give.
    virtual long CountWithoutTurns() = 0;
    // Writes the turned hashes of a row that has still the perceptual hash given and no
    // turned hashes; true when it wrote them.
    virtual bool StoreTurnedHashes(const StoredPerceptualHash& hashes) = 0;
    // Up to limit pictures above afterId without a row, ascending id.
    virtual std::vector<ImageFileFacts> FilesWithout(long afterId, int limit) = 0;
    // Pictures without a row.
    virtual long CountWithout() = 0;
    // Drops the rows of pictures that no longer exist; the number dropped.
    virtual long RemoveOrphans() = 0;
    // With a flag (a background job's): the long reads (the counts, the look-ups of pictures
    // without rows and of orphans, PerceptualWithoutTurns, FilesWithout) run where they can be
    // stopped, on a connection of their own where there is one, and fail with a
    // QNDatabaseException within a moment once the flag is true. Writes stay short. Null: as
    // before, through the catalogue's connection.
    virtual void SetStopFlag(const std::atomic<bool>* stop) { (void)stop; }
    // Up to limit pictures above afterId, ascending id, with their hashes where they are
    // stored (also in a catalogue that has no hash table yet).
    virtual std::vector<StoredFileFacts> LoadFileFacts(long afterId, int limit) = 0;
    // The import date and time (YYYYMMDD, HHMMSS as stored) of the picture that came in last
    // (the highest id: a new picture takes the next one); false when there is none or its
    // date is not known.
    virtual bool NewestImport(long& date, long& time) = 0;
};

} // namespace QN

using QN::ContentHashMatch;
using QN::ImageHashEntity;
using QN::ImageFileFacts;
using QN::ImageHashes;
using QN::StoredFileFacts;
using QN::StoredPerceptualHash;

#endif
