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
public:
    // The largest distance a look-up takes (the parts' neighbourhoods grow fast beyond it).
    static constexpr int MaxDistance = 20;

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

private:
    static constexpr int Parts = 4;
    static constexpr int PartBits = 16;
    static constexpr std::uint32_t Buckets = 1u << PartBits;

    static std::uint32_t Part(std::uint64_t hash, int part)
    {
        return static_cast<std::uint32_t>((hash >> (part * PartBits)) & (Buckets - 1));
    }

    // A hash filed under one of its parts: the whole hash beside its place, so that a bucket's
    // candidates are checked in one sweep through memory.
    struct Entry {
        std::uint64_t hash;
        std::uint32_t index;
    };

    std::vector<std::uint64_t> m_hashes;
    // Per part: where each bucket's entries begin (Buckets + 1 offsets), and the entries.
    std::vector<std::uint32_t> m_offsets[Parts];
    std::vector<Entry> m_entries[Parts];
};

} // namespace QN

using QN::PerceptualHashIndex;

#endif
