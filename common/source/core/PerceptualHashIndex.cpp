#include "core/PerceptualHashIndex.h"

#include <algorithm>

namespace QN {

namespace {

template <typename Visit>
void FlipBits(std::uint32_t value, int from, int left, Visit& visit)
{
    visit(value);
    if (left == 0)
        return;
    for (int bit = from; bit < 16; ++bit)
        FlipBits(value ^ (1u << bit), bit + 1, left - 1, visit);
}

} // namespace

PerceptualHashIndex::PerceptualHashIndex(std::vector<std::uint64_t> hashes) : m_hashes(std::move(hashes))
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_hashes.size());
    for (int p = 0; p < Parts; ++p) {
        // Counting sort by the part: entries of one bucket lie together, in index order.
        std::vector<std::uint32_t>& offsets = m_offsets[p];
        offsets.assign(Buckets + 1, 0);
        for (std::uint32_t i = 0; i < n; ++i)
            ++offsets[Part(m_hashes[i], p) + 1];
        for (std::uint32_t b = 0; b < Buckets; ++b)
            offsets[b + 1] += offsets[b];
        std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
        std::vector<Entry>& entries = m_entries[p];
        entries.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            entries[next[Part(m_hashes[i], p)]++] = Entry{m_hashes[i], i};
    }
}

void PerceptualHashIndex::Find(std::uint64_t query, int distance,
                               const std::function<void(std::uint32_t, int)>& found) const
{
    distance = std::clamp(distance, 0, MaxDistance);
    const int near = distance / Parts; // some part of every hit lies at most this far off
    for (int p = 0; p < Parts; ++p) {
        const std::uint32_t centre = Part(query, p);
        const std::vector<std::uint32_t>& offsets = m_offsets[p];
        const Entry* entries = m_entries[p].data();
        auto visit = [&](std::uint32_t bucket) {
            for (std::uint32_t e = offsets[bucket]; e < offsets[bucket + 1]; ++e) {
                const std::uint32_t index = entries[e].index;
                const std::uint64_t other = entries[e].hash;
                const int d = __builtin_popcountll(other ^ query);
                if (d > distance)
                    continue;
                // Reported under the first part that lies close enough, once.
                bool earlier = false;
                for (int q = 0; q < p && !earlier; ++q)
                    earlier = __builtin_popcount(Part(other, q) ^ Part(query, q)) <= near;
                if (!earlier)
                    found(index, d);
            }
        };
        // Every bucket within near bits of the query's part: each set of flipped positions
        // once (ascending positions).
        FlipBits(centre, 0, near, visit);
    }
}

void PerceptualHashIndex::ForEachPair(int distance, int slice, int slices, const std::atomic<bool>& stop,
                                      const std::function<void(std::uint32_t, std::uint32_t)>& found) const
{
    distance = std::clamp(distance, 0, MaxDistance);
    const int near = distance / Parts;
    slices = std::max(1, slices);
    for (int p = 0; p < Parts; ++p) {
        const std::vector<std::uint32_t>& offsets = m_offsets[p];
        const Entry* entries = m_entries[p].data();
        std::uint32_t walked = 0;
        for (std::uint32_t bucket = static_cast<std::uint32_t>(slice); bucket < Buckets;
             bucket += static_cast<std::uint32_t>(slices)) {
            if ((++walked & 63) == 0 && stop.load(std::memory_order_relaxed))
                return;
            const std::uint32_t begin = offsets[bucket];
            const std::uint32_t end = offsets[bucket + 1];
            if (begin == end)
                continue;
            auto join = [&](std::uint32_t other) {
                // Each pair of buckets once (from the lower one), each pair of hashes once.
                if (other < bucket)
                    return;
                const std::uint32_t otherEnd = offsets[other + 1];
                for (std::uint32_t a = begin; a < end; ++a) {
                    const Entry& x = entries[a];
                    for (std::uint32_t b = other == bucket ? a + 1 : offsets[other]; b < otherEnd; ++b) {
                        const Entry& y = entries[b];
                        if (__builtin_popcountll(x.hash ^ y.hash) > distance)
                            continue;
                        // Under the first part that lies close enough.
                        bool earlier = false;
                        for (int q = 0; q < p && !earlier; ++q)
                            earlier = __builtin_popcount(Part(x.hash, q) ^ Part(y.hash, q)) <= near;
                        if (!earlier)
                            found(std::min(x.index, y.index), std::max(x.index, y.index));
                    }
                }
            };
            FlipBits(bucket, 0, near, join);
        }
    }
}

std::vector<std::uint32_t> PerceptualHashIndex::Within(std::uint64_t query, int distance) const
{
    std::vector<std::uint32_t> found;
    Find(query, distance, [&](std::uint32_t index, int) { found.push_back(index); });
    return found;
}

} // namespace QN
