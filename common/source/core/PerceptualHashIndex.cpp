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
        std::vector<std::uint32_t>& entries = m_entries[p];
        entries.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            entries[next[Part(m_hashes[i], p)]++] = i;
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
        const std::vector<std::uint32_t>& entries = m_entries[p];
        auto visit = [&](std::uint32_t bucket) {
            for (std::uint32_t e = offsets[bucket]; e < offsets[bucket + 1]; ++e) {
                const std::uint32_t index = entries[e];
                const std::uint64_t other = m_hashes[index];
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

std::vector<std::uint32_t> PerceptualHashIndex::Within(std::uint64_t query, int distance) const
{
    std::vector<std::uint32_t> found;
    Find(query, distance, [&](std::uint32_t index, int) { found.push_back(index); });
    return found;
}

} // namespace QN
