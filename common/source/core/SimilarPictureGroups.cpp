#include "core/SimilarPictureGroups.h"

#include "core/PerceptualHashIndex.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <unordered_set>

namespace QN {

namespace {

class Sets {
public:
    explicit Sets(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0u); }
    std::uint32_t Root(std::uint32_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    void Join(std::uint32_t a, std::uint32_t b)
    {
        a = Root(a);
        b = Root(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> m_parent;
};

} // namespace

int SimilarPictureGroups::DistanceOf(Closeness closeness)
{
    switch (closeness) {
    case Closeness::Exact:
        return 3;
    case Closeness::Close:
        return 8;
    case Closeness::Loose:
        return 15;
    }
    return 3;
}

std::vector<std::vector<long>> SimilarPictureGroups::Find(const std::vector<Picture>& pictures,
                                                          const std::vector<long>& seeds, int distance,
                                                          const Progress& progress, bool* cancelled,
                                                          int threads)
{
    if (cancelled)
        *cancelled = false;
    std::vector<std::uint64_t> hashes(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        hashes[i] = pictures[i].second;
    const PerceptualHashIndex index(std::move(hashes));

    // The pictures to look up from: all, or the seeds' places.
    std::vector<std::uint32_t> queries;
    const bool all = seeds.empty();
    if (all) {
        queries.resize(pictures.size());
        std::iota(queries.begin(), queries.end(), 0u);
    } else {
        const std::unordered_set<long> wanted(seeds.begin(), seeds.end());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (wanted.count(pictures[i].first))
                queries.push_back(static_cast<std::uint32_t>(i));
    }

    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    threads = std::max(1, std::min<int>(threads, static_cast<int>(queries.size() / 1024) + 1));
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    constexpr std::size_t Chunk = 4096;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs(static_cast<std::size_t>(threads));
    auto lookUp = [&](std::size_t t, std::size_t begin) {
        const std::size_t end = std::min(queries.size(), begin + Chunk);
        for (std::size_t q = begin; q < end; ++q) {
            const std::uint32_t i = queries[q];
            index.Find(index.Hash(i), distance, [&](std::uint32_t j, int) {
                // Over the whole list each pair is met from both ends: keep one.
                if (j != i && (!all || j > i))
                    pairs[t].emplace_back(i, j);
            });
        }
        done.fetch_add(end - begin);
    };
    auto work = [&](std::size_t t) {
        for (;;) {
            const std::size_t begin = next.fetch_add(Chunk);
            if (begin >= queries.size() || stop.load(std::memory_order_relaxed))
                return;
            lookUp(t, begin);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work, static_cast<std::size_t>(t));
    // This thread looks up too, and reports between its chunks.
    for (;;) {
        const std::size_t begin = next.fetch_add(Chunk);
        if (begin >= queries.size() || stop.load())
            break;
        lookUp(0, begin);
        if (progress && !progress(std::min(done.load(), queries.size()), queries.size()))
            stop = true;
    }
    for (std::thread& w : workers)
        w.join();
    if (!stop && progress && !progress(queries.size(), queries.size()))
        stop = true;
    if (stop) {
        if (cancelled)
            *cancelled = true;
        return {};
    }

    Sets sets(pictures.size());
    for (const auto& list : pairs)
        for (const auto& pair : list)
            sets.Join(pair.first, pair.second);
    // Members by root; a root is a group's smallest place.
    std::vector<std::uint32_t> sizes(pictures.size(), 0);
    std::vector<std::uint32_t> roots(pictures.size());
    for (std::uint32_t i = 0; i < pictures.size(); ++i) {
        roots[i] = sets.Root(i);
        ++sizes[roots[i]];
    }
    std::vector<long> slot(pictures.size(), -1);
    std::vector<std::vector<long>> groups;
    for (std::uint32_t i = 0; i < pictures.size(); ++i) {
        const std::uint32_t r = roots[i];
        if (sizes[r] < 2)
            continue;
        if (slot[r] < 0) {
            slot[r] = static_cast<long>(groups.size());
            groups.emplace_back();
        }
        groups[static_cast<std::size_t>(slot[r])].push_back(pictures[i].first);
    }
    for (std::vector<long>& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end(),
              [](const std::vector<long>& a, const std::vector<long>& b) { return a.front() < b.front(); });
    return groups;
}

} // namespace QN
