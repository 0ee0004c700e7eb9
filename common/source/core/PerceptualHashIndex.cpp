#include "core/PerceptualHashIndex.h"

#include <algorithm>
#include <thread>
#include <utility>

// Not under the thread sanitizer: the clones' resolvers run while the program is loaded,
// before the sanitizer's runtime is up, and crash there.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
// The comparisons use the processor's bit count instruction where it has one: one instruction
// instead of a library call for each candidate, the most of a look-up's time. With AVX2, four
// comparisons go at once.
#define QN_BIT_COUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#define QN_WIDE_COMPARISONS 1
#include <immintrin.h>
#else
#define QN_BIT_COUNT_CLONES
#endif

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

using Hits = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The pairs of positions (i in a, j in b) whose hashes lie within distance; only i < j when a
// and b are one bucket. Four of a at a time against each of b, with one test for the four:
// hits are rare, and most of the time goes into these comparisons.
QN_BIT_COUNT_CLONES
void Close(const std::uint64_t* a, std::uint32_t na, const std::uint64_t* b, std::uint32_t nb, bool same,
           int distance, Hits& hits)
{
    std::uint32_t i = 0;
    if (!same)
        for (; i + 4 <= na; i += 4) {
            const std::uint64_t x0 = a[i], x1 = a[i + 1], x2 = a[i + 2], x3 = a[i + 3];
            for (std::uint32_t j = 0; j < nb; ++j) {
                const std::uint64_t y = b[j];
                const bool any = (__builtin_popcountll(x0 ^ y) <= distance) | (__builtin_popcountll(x1 ^ y) <= distance) |
                                 (__builtin_popcountll(x2 ^ y) <= distance) | (__builtin_popcountll(x3 ^ y) <= distance);
                if (__builtin_expect(any, 0))
                    for (std::uint32_t k = 0; k < 4; ++k)
                        if (__builtin_popcountll(a[i + k] ^ y) <= distance)
                            hits.emplace_back(i + k, j);
            }
        }
    // The rest, and a bucket with itself, one by one (in the order of the pairs).
    for (; i < na; ++i) {
        const std::uint64_t x = a[i];
        for (std::uint32_t j = same ? i + 1 : 0; j < nb; ++j)
            if (__builtin_popcountll(x ^ b[j]) <= distance)
                hits.emplace_back(i, j);
    }
}

#ifdef QN_WIDE_COMPARISONS
// Close for two different buckets, four of a against each of b in one register: the bits of
// each byte counted by halves through a table, the bytes of each hash summed.
__attribute__((target("avx2,popcnt"))) void CloseWide(const std::uint64_t* a, std::uint32_t na,
                                                      const std::uint64_t* b, std::uint32_t nb, int distance,
                                                      Hits& hits)
{
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                           2, 2, 3, 2, 3, 3, 4);
    const __m256i halves = _mm256_set1_epi8(0x0f);
    const __m256i limit = _mm256_set1_epi64x(distance);
    std::uint32_t i = 0;
    for (; i + 4 <= na; i += 4) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        for (std::uint32_t j = 0; j < nb; ++j) {
            const __m256i v = _mm256_xor_si256(x, _mm256_set1_epi64x(static_cast<long long>(b[j])));
            const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(v, halves));
            const __m256i high = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), halves));
            const __m256i counts = _mm256_sad_epu8(_mm256_add_epi8(low, high), _mm256_setzero_si256());
            const int over = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(counts, limit)));
            if (__builtin_expect(over != 0xf, 0))
                for (std::uint32_t k = 0; k < 4; ++k)
                    if (((over >> k) & 1) == 0)
                        hits.emplace_back(i + k, j);
        }
    }
    for (; i < na; ++i) {
        const std::uint64_t x = a[i];
        for (std::uint32_t j = 0; j < nb; ++j)
            if (__builtin_popcountll(x ^ b[j]) <= distance)
                hits.emplace_back(i, j);
    }
}

const bool Wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif

void Compare(const std::uint64_t* a, std::uint32_t na, const std::uint64_t* b, std::uint32_t nb, bool same,
             int distance, Hits& hits)
{
#ifdef QN_WIDE_COMPARISONS
    if (Wide && !same) {
        CloseWide(a, na, b, nb, distance, hits);
        return;
    }
#endif
    Close(a, na, b, nb, same, distance, hits);
}

// The buckets of one slice of the work: a run of neighbouring buckets, whose neighbours in
// turn lie side by side in memory.
std::pair<std::uint32_t, std::uint32_t> SliceOf(int slice, int slices, std::uint32_t buckets)
{
    const auto at = [&](int s) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(buckets) * static_cast<std::uint64_t>(s) /
                                          static_cast<std::uint64_t>(slices));
    };
    return {at(slice), at(slice + 1)};
}

} // namespace

PerceptualHashIndex::Filing::Filing(const std::vector<std::uint64_t>& hashes, int part) : m_part(part)
{
    // Counting sort by the part: the hashes of one bucket lie together, in list order.
    const std::uint32_t n = static_cast<std::uint32_t>(hashes.size());
    m_offsets.assign(Buckets + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        ++m_offsets[Part(hashes[i], part) + 1];
    for (std::uint32_t b = 0; b < Buckets; ++b)
        m_offsets[b + 1] += m_offsets[b];
    std::vector<std::uint32_t> next(m_offsets.begin(), m_offsets.end() - 1);
    m_hashes.resize(n);
    m_places.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t at = next[Part(hashes[i], part)]++;
        m_hashes[at] = hashes[i];
        m_places[at] = i;
    }
}

PerceptualHashIndex::PerceptualHashIndex(std::vector<std::uint64_t> hashes) : m_hashes(std::move(hashes))
{
    // The parts' tables side by side on threads of their own when the list is long.
    if (m_hashes.size() < 100000) {
        for (int p = 0; p < Parts; ++p)
            m_filings[p] = Filing(m_hashes, p);
        return;
    }
    std::vector<std::thread> builders;
    for (int p = 1; p < Parts; ++p)
        builders.emplace_back([this, p] { m_filings[p] = Filing(m_hashes, p); });
    m_filings[0] = Filing(m_hashes, 0);
    for (std::thread& builder : builders)
        builder.join();
}

bool PerceptualHashIndex::Earlier(std::uint64_t a, std::uint64_t b, int part, int near)
{
    for (int q = 0; q < part; ++q)
        if (__builtin_popcount(Part(a, q) ^ Part(b, q)) <= near)
            return true;
    return false;
}

void PerceptualHashIndex::Find(std::uint64_t query, int distance,
                               const std::function<void(std::uint32_t, int)>& found) const
{
    distance = std::clamp(distance, 0, MaxDistance);
    const int near = distance / Parts; // some part of every hit lies at most this far off
    Hits hits;
    for (int p = 0; p < Parts; ++p) {
        const Filing& filing = m_filings[p];
        auto visit = [&](std::uint32_t bucket) {
            const std::uint32_t begin = filing.m_offsets[bucket];
            hits.clear();
            Compare(&query, 1, filing.m_hashes.data() + begin, filing.m_offsets[bucket + 1] - begin, false, distance,
                  hits);
            for (const auto& hit : hits) {
                const std::uint64_t other = filing.m_hashes[begin + hit.second];
                // Reported under the first part that lies close enough, once.
                if (!Earlier(other, query, p, near))
                    found(filing.m_places[begin + hit.second], __builtin_popcountll(other ^ query));
            }
        };
        // Every bucket within near bits of the query's part: each set of flipped positions
        // once (ascending positions).
        FlipBits(Part(query, p), 0, near, visit);
    }
}

void PerceptualHashIndex::ForEachPair(int distance, int slice, int slices, const std::atomic<bool>& stop,
                                      const std::function<void(std::uint32_t, std::uint32_t)>& found) const
{
    distance = std::clamp(distance, 0, MaxDistance);
    const int near = distance / Parts;
    slices = std::max(1, slices);
    const auto [first, last] = SliceOf(slice, slices, Buckets);
    Hits hits;
    for (int p = 0; p < Parts; ++p) {
        const Filing& filing = m_filings[p];
        const std::uint32_t* offsets = filing.m_offsets.data();
        const std::uint64_t* hashes = filing.m_hashes.data();
        const std::uint32_t* places = filing.m_places.data();
        std::uint32_t walked = 0;
        for (std::uint32_t bucket = first; bucket < last; ++bucket) {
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
                const std::uint32_t otherBegin = offsets[other];
                hits.clear();
                Compare(hashes + begin, end - begin, hashes + otherBegin, offsets[other + 1] - otherBegin,
                      other == bucket, distance, hits);
                for (const auto& hit : hits) {
                    const std::uint32_t a = begin + hit.first;
                    const std::uint32_t b = otherBegin + hit.second;
                    // Under the first part that lies close enough.
                    if (!Earlier(hashes[a], hashes[b], p, near))
                        found(std::min(places[a], places[b]), std::max(places[a], places[b]));
                }
            };
            FlipBits(bucket, 0, near, join);
        }
    }
}

void PerceptualHashIndex::ForEachPairWith(const Filing& others, int distance, int slice, int slices,
                                          const std::atomic<bool>& stop,
                                          const std::function<void(std::uint32_t, std::uint32_t)>& found) const
{
    if (others.m_offsets.empty())
        return;
    distance = std::clamp(distance, 0, MaxDistance);
    const int near = distance / Parts;
    slices = std::max(1, slices);
    const int p = others.m_part;
    const Filing& mine = m_filings[p];
    // The walk goes over the buckets of the smaller list (empty ones cost next to nothing) and
    // joins each with the other list's neighbouring buckets.
    const bool walkMine = mine.m_hashes.size() < others.m_hashes.size();
    const Filing& walked = walkMine ? mine : others;
    const Filing& joined = walkMine ? others : mine;
    const auto [first, last] = SliceOf(slice, slices, Buckets);
    Hits hits;
    std::uint32_t count = 0;
    for (std::uint32_t bucket = first; bucket < last; ++bucket) {
        if ((++count & 63) == 0 && stop.load(std::memory_order_relaxed))
            return;
        const std::uint32_t begin = walked.m_offsets[bucket];
        const std::uint32_t end = walked.m_offsets[bucket + 1];
        if (begin == end)
            continue;
        auto join = [&](std::uint32_t other) {
            const std::uint32_t otherBegin = joined.m_offsets[other];
            const std::uint32_t otherEnd = joined.m_offsets[other + 1];
            if (otherBegin == otherEnd)
                return;
            hits.clear();
            Compare(walked.m_hashes.data() + begin, end - begin, joined.m_hashes.data() + otherBegin,
                  otherEnd - otherBegin, false, distance, hits);
            for (const auto& hit : hits) {
                const std::uint32_t a = begin + hit.first;
                const std::uint32_t b = otherBegin + hit.second;
                if (Earlier(walked.m_hashes[a], joined.m_hashes[b], p, near))
                    continue;
                if (walkMine)
                    found(walked.m_places[a], joined.m_places[b]);
                else
                    found(joined.m_places[b], walked.m_places[a]);
            }
        };
        FlipBits(bucket, 0, near, join);
    }
}

std::vector<std::uint32_t> PerceptualHashIndex::Within(std::uint64_t query, int distance) const
{
    std::vector<std::uint32_t> found;
    Find(query, distance, [&](std::uint32_t index, int) { found.push_back(index); });
    return found;
}

} // namespace QN
