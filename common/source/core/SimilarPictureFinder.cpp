/*
 * Loads the stored hashes into memory page by page and passes them to SimilarPictureGroups for the
 * grouping. Both stages share one progress scale and watch the same stop flag.
 */
#include "core/SimilarPictureFinder.h"

#include "core/SimilarPictureGroups.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"

#include <memory>

namespace QN {

std::vector<std::vector<long>> SimilarPictureFinder::Find(const std::vector<long>& seeds, int distance,
                                                          const std::atomic<bool>& stop, const Progress& progress)
{
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    std::vector<SimilarPictureGroups::Picture> pictures;
    // Reading counts for the first fifth; the number of pages is not known before.
    long after = 0;
    int pages = 0;
    for (;;) {
        if (stop)
            return {};
        const std::vector<StoredPerceptualHash> page = entity->LoadPerceptualHashes(after, PageSize);
        if (page.empty())
            break;
        // The next page is asked for from the last id of this one, so the pages have to come in
        // ascending id order.
        after = page.back().imageId;
        for (const StoredPerceptualHash& row : page) {
            if (row.hasTurnedHashes)
                pictures.emplace_back(row.imageId, row.hash, row.turnedHashes);
            else
                pictures.emplace_back(row.imageId, row.hash);
        }
        // Each page adds 20 up to the cap: page 3 reports 60, page 10 and later ones 200.
        if (progress)
            progress(std::min(200, 20 * ++pages));
        // A page that is not full is the last, which saves one more read.
        if (static_cast<int>(page.size()) < PageSize)
            break;
    }
    if (progress)
        progress(200);
    bool stopped = false;
    std::vector<std::vector<long>> groups = SimilarPictureGroups::Find(
        pictures, seeds, distance,
        [&](std::size_t done, std::size_t total) {
            // Grouping fills the range from 200 to 1000: 3 of 4 units done give 200 + 600 = 800.
            if (progress && total > 0)
                progress(200 + static_cast<int>(800.0 * static_cast<double>(done) / static_cast<double>(total)));
            // False asks the grouping to end early, which it reports back through stopped.
            return !stop;
        },
        &stopped);
    return stopped ? std::vector<std::vector<long>>() : groups;
}

} // namespace QN
