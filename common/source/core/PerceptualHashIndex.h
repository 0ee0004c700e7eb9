#ifndef QN_CORE_PERCEPTUALHASHINDEX_H
#define QN_CORE_PERCEPTUALHASHINDEX_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace QN {

// Finds the perceptual hashes within a distance of a given one without looking at them all:
// multi-index hashing. Each 64-bit hash is cut into four 16-bit parts and filed under each
// part in one table per part. Two hashes within distance r agree within r / 4 bits in at least
// one part, so a look-up visits only the table entries whose part lies that close to the
// query's and checks those candidates in full. Each hash found is reported once.
//
// The index is built once over a fixed list and only read afterwards: any number of threads
// may look up at once.
class PerceptualHashIndex {
    static constexpr int PartBits = 16;
    static constexpr std::uint32_t Buckets = 1u << PartBits;

public:
    // The largest distance a look-up takes (the parts' neighbourhoods grow fast beyond it).
    static constexpr int MaxDistance = 20;
    static constexpr int Parts = 4;

    // Hashes filed under one part, as the index files its own: a table of buckets with each
    // bucket's hashes side by side, so that a bucket's candidates are checked in one sweep
    // through memory.
    class Filing {
    public:
        Filing() = default;
        Filing(const std::vector<std::uint64_t>& hashes, int part);
        int GetPart() const { return m_part; }

    private:
        friend class PerceptualHashIndex;
        int m_part = 0;
        std::vector<std::uint32_t> m_offsets; // where each bucket begins (Buckets + 1)
        std::vector<std::uint64_t> m_hashes;  // the hashes in bucket order
        std::vector<std::uint32_t> m_places;  // their places in the list filed
    };

    explicit PerceptualHashIndex(std::vector<std::uint64_t> hashes);

    std::size_t Size() const { return m_hashes.size(); }
    std::uint64_t Hash(std::size_t index) const { return m_hashes[index]; }

    // Calls found(index, distance) for every hash within distance of the query (distance
    // clamped to 0 .. MaxDistance), in no particular order.
    void Find(std::uint64_t query, int distance,
              const std::function<void(std::uint32_t index, int distance)>& found) const;
    // The same, collected.
    std::vector<std::uint32_t> Within(std::uint64_t query, int distance) const;

    // Every pair of hashes within distance of each other, once each (first < second), for a
    // slice of the work: slice s of slices (0 <= s < slices), so that threads can share it.
    // Buckets are joined with their neighbours, which keeps a bucket in cache for all the
    // hashes that share it. stop is looked at now and then; a stopped walk reports part.
    void ForEachPair(int distance, int slice, int slices, const std::atomic<bool>& stop,
                     const std::function<void(std::uint32_t first, std::uint32_t second)>& found) const;

    // Every pair of one of these hashes and one of another list within distance of each
    // other: found(index here, place in the other list). The other list comes filed under one
    // part at a time (one Filing in memory at once); over the filings of all Parts parts each
    // pair is reported once, under the first part in which the two lie close enough. Sliced
    // and stopped as ForEachPair.
    void ForEachPairWith(const Filing& others, int distance, int slice, int slices, const std::atomic<bool>& stop,
                         const std::function<void(std::uint32_t index, std::uint32_t other)>& found) const;

private:
    static std::uint32_t Part(std::uint64_t hash, int part)
    {
        return static_cast<std::uint32_t>((hash >> (part * PartBits)) & (Buckets - 1));
    }
    // Whether a pair found under part lies close enough in an earlier part (and was reported there).
    static bool Earlier(std::uint64_t a, std::uint64_t b, int part, int near);

    std::vector<std::uint64_t> m_hashes;
    Filing m_filings[Parts];
};

} // namespace QN

using QN::PerceptualHashIndex;

#endif
