#ifndef QN_CORE_SIMILARPICTUREGROUPS_H
#define QN_CORE_SIMILARPICTUREGROUPS_H

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace QN {

// Groups pictures whose perceptual hashes lie within a distance of one another: two pictures
// closer than the distance are in one group, and so is everything linked to them that way.
// Turned copies are found too: two pictures are also linked when one lies within the distance
// of the other's turned hash (the hash it would have turned by 90, 180 or 270 degrees) and the
// other within the distance plus TurnSlack of the first's hash turned back the same way. Asking
// both ways keeps chance matches with a turned hash out. The look-ups go through a
// PerceptualHashIndex and run on several threads.
class SimilarPictureGroups {
public:
    // The three settings the user chooses from, as hash distances (bits out of 64).
    enum class Closeness { Exact = 0, Close = 1, Loose = 2 };
    static int DistanceOf(Closeness closeness);
    // How much farther the way back of a turned link may lie: the hash of a turned thumbnail
    // lies up to about 4 bits from the turned hashes of the thumbnail.
    static constexpr int TurnSlack = 4;

    struct Picture {
        Picture() = default;
        Picture(long id, std::uint64_t hash) : id(id), hash(hash) {}
        Picture(long id, std::uint64_t hash, const std::array<std::uint64_t, 3>& turned)
            : id(id), hash(hash), hasTurnedHashes(true), turnedHashes(turned)
        {
        }
        long id = 0;
        std::uint64_t hash = 0; // the perceptual hash
        // Turned clockwise by 90, 180 and 270 degrees; none for pictures hashed before they
        // were kept.
        bool hasTurnedHashes = false;
        std::array<std::uint64_t, 3> turnedHashes{};
    };
    // Hears how many of the look-ups are done, of how many; false stops the grouping (Find
    // then answers what it has found so far: nothing complete, so callers drop it).
    using Progress = std::function<bool(std::size_t done, std::size_t total)>;

    // The groups of two or more pictures, each in ascending id order, the groups ordered by
    // their first id. seeds: only the groups that hold one of these ids (all when empty).
    // Sets *cancelled when progress stopped it.
    static std::vector<std::vector<long>> Find(const std::vector<Picture>& pictures,
                                               const std::vector<long>& seeds, int distance,
                                               const Progress& progress = {}, bool* cancelled = nullptr,
                                               int threads = 0);
};

} // namespace QN

using QN::SimilarPictureGroups;

#endif
