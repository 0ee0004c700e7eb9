#ifndef QN_ARCHIVE_QNZIPENTRYINFO_H
#define QN_ARCHIVE_QNZIPENTRYINFO_H

#include <cstdint>
#include <string>

// What an archive says about the entry under its read cursor.
struct QNZipEntryInfo {
    std::string name;                  // as stored in the archive (no code-page conversion)
    std::uint64_t uncompressedSize = 0; // size of the entry's data
    std::uint64_t compressedSize = 0;   // size of the stored data
};

#endif
