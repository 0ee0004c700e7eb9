#ifndef QN_CORE_SIMILARPICTUREFINDER_H
#define QN_CORE_SIMILARPICTUREFINDER_H

#include <atomic>
#include <functional>
#include <vector>

namespace QN {

// "Find similar pictures" over the catalogue: reads the perceptual hashes page by page (the
// database is never held for long) and groups them (SimilarPictureGroups). Runs on a worker;
// stop is looked at between the pages and the look-ups.
class SimilarPictureFinder {
public:
    static constexpr int PageSize = 20000;

    // Hears the work done, in thousandths of the whole (reading first, grouping after).
    using Progress = std::function<void(int permille)>;

    // The groups of similar pictures; only those of the seeds when seeds is not empty. Empty
    // when stopped. Database failures pass through.
    static std::vector<std::vector<long>> Find(const std::vector<long>& seeds, int distance,
                                               const std::atomic<bool>& stop, const Progress& progress = {});
};

} // namespace QN

using QN::SimilarPictureFinder;

#endif
