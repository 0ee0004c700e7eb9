/*
 * Walks the directory once, summing declared sizes and collecting the counted entries' stored byte
 * ranges, then sorts these by start to find the first overlap.
 */
#include "archive/QNZipArchiveSurvey.h"

#include "archive/QNZipArchive.h"

#include <algorithm>
#include <vector>

namespace {

struct Stored {
    std::uint64_t from;
    std::uint64_t to;
    std::string name;
};

} // namespace

bool QNZipArchiveSurvey::Survey(QNZipArchive& archive, const std::function<bool(const std::string& name)>& counts,
                                Totals& totals)
{
    totals = Totals();
    std::vector<Stored> stored;
    // No first entry with error code 0 is an archive without entries, which gives zero totals and
    // true.
    if (!archive.GoToFirstEntry())
        return archive.LastErrorCode() == 0;
    do {
        ++totals.entries;
        QNZipEntryInfo info;
        if (!archive.GetCurrentEntryInfo(info))
            return false;
        // continue still runs the loop's condition, so the cursor moves on.
        if (counts && !counts(info.name))
            continue;
        ++totals.unpacked;
        totals.bytes += info.uncompressedSize;
        std::uint64_t at = 0;
        if (info.compressedSize > 0 && archive.GetCurrentEntryDataOffset(at))
            stored.push_back({at, at + info.compressedSize, info.name});
    } while (archive.GoToNextEntry());
    if (archive.LastErrorCode() != 0)
        return false;
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) { return a.from < b.from; });
    // The entry reaching furthest so far: any later start before its end overlaps it.
    std::size_t furthest = 0;
    for (std::size_t i = 1; i < stored.size(); ++i) {
        // to is the first byte past the data: 100 to 400 and 400 to 500 only touch, but a start at
        // 450 then overlaps.
        if (stored[i].from < stored[furthest].to) {
            totals.overlapFirst = stored[furthest].name;
            totals.overlapSecond = stored[i].name;
            break;
        }
        if (stored[i].to > stored[furthest].to)
            furthest = i;
    }
    return true;
}
