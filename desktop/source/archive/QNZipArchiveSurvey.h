#ifndef QN_ARCHIVE_QNZIPARCHIVESURVEY_H
#define QN_ARCHIVE_QNZIPARCHIVESURVEY_H

#include <cstdint>
#include <functional>
#include <string>

class QNZipArchive;

// An archive as a whole, read from its directory and the local headers of the entries that
// will be unpacked before any of them is: how many entries it has, what those entries unpack
// to together, and whether two of them share stored data (an archive made so that a few
// hundred kilobytes unpack to gigabytes: every entry alone stays within its limit). Entries
// that will not be unpacked cost only their directory record.
class QNZipArchiveSurvey {
public:
    struct Totals {
        long entries = 0;              // every entry of the directory
        long unpacked = 0;             // the entries that count
        std::uint64_t bytes = 0;       // their declared sizes together
        std::string overlapFirst;      // two entries whose stored data overlap, when any do
        std::string overlapSecond;
        bool Overlaps() const { return !overlapFirst.empty(); }
    };

    // Walks the archive (open for reading) from its first entry; counts says which entries
    // will be unpacked (by their stored names). The cursor is left past the last entry. False,
    // with the archive's LastError, when its directory cannot be read.
    static bool Survey(QNZipArchive& archive, const std::function<bool(const std::string& name)>& counts,
                       Totals& totals);
};

#endif
