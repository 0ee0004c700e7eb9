#ifndef QN_ARCHIVE_MINIZIPACCESS_H
#define QN_ARCHIVE_MINIZIPACCESS_H

#include "archive/QNZipEntryInfo.h"

#include <cstddef>
#include <string>

// The one place where minizip is called. Each operation that minizip answers with an error
// code throws a QNZipException naming the archive, what was asked and minizip's code; end of
// list and end of data are ordinary answers. Handles are minizip's own (unzFile, zipFile),
// passed as opaque pointers so that no other header includes minizip's.
class MinizipAccess {
public:
    // Reading.
    static void* OpenReader(const std::string& archive);
    // True for a well-formed archive without entries (only its end record, perhaps with a
    // comment), which minizip refuses to open because that record starts the file.
    static bool IsEmptyArchive(const std::string& archive);
    // minizip's result; never throws (closing happens in destructors too).
    static int CloseReader(void* reader);
    // false past the last entry (and for an archive without entries).
    static bool GoToFirstEntry(void* reader, const std::string& archive);
    static bool GoToNextEntry(void* reader, const std::string& archive);
    // The whole stored name, however long.
    static QNZipEntryInfo CurrentEntryInfo(void* reader, const std::string& archive);
    // Where the stored data of the entry under the cursor starts in the archive file (past
    // its local header); -1 when minizip cannot open the entry. Reads the local header only.
    static long long CurrentEntryDataOffset(void* reader);
    static void OpenCurrentEntry(void* reader, const std::string& archive, const std::string& entry);
    // Bytes read into the buffer; 0 at the end of the entry's data.
    static std::size_t ReadCurrentEntry(void* reader, char* buffer, std::size_t size,
                                        const std::string& archive, const std::string& entry);
    // Checks the checksum when the whole entry was read.
    static void CloseCurrentEntry(void* reader, const std::string& archive, const std::string& entry);
    static void CloseCurrentEntryQuietly(void* reader);

    // Writing. append adds entries to an existing archive; otherwise a new one is created.
    static void* OpenWriter(const std::string& archive, bool append);
    static int CloseWriter(void* writer);
    // A new deflated entry dated modified (the file's time, seconds since the epoch, written
    // as the local DOS date and time the format holds, 1980 to 2107), without attributes,
    // extra fields or comment.
    static void OpenNewEntry(void* writer, const std::string& archive, const std::string& entry,
                             int level, bool large, long long modified);
    static void WriteEntry(void* writer, const char* data, std::size_t size,
                           const std::string& archive, const std::string& entry);
    static void CloseEntry(void* writer, const std::string& archive, const std::string& entry);
    static void CloseEntryQuietly(void* writer);
};

#endif
