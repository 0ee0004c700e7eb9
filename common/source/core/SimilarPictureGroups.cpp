#include "core/SimilarPictureGroups.h"

#include "core/PerceptualHashIndex.h"

#include <algorithm>
#include <chrono>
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
        return 12;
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
    if (queries.empty())
        return {};
    std::atomic<bool> stop{false};
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs(static_cast<std::size_t>(threads));
    std::atomic<std::size_t> done{0};
    std::size_t total = 0;
    std::atomic<int> nextSlice{0};
    std::atomic<std::size_t> nextQuery{0};
    std::function<void(std::size_t)> work;
    if (all) {
        // The whole list: buckets joined with their neighbours, sliced over the threads.
        const int slices = threads * 16;
        total = static_cast<std::size_t>(slices);
        work = [&, slices](std::size_t t) {
            for (int slice; (slice = nextSlice.fetch_add(1)) < slices && !stop.load();) {
                index.ForEachPair(distance, slice, slices, stop,
                                  [&](std::uint32_t i, std::uint32_t j) { pairs[t].emplace_back(i, j); });
                done.fetch_add(1);
            }
        };
    } else {
        // The seeds: one look-up each.
        total = queries.size();
        work = [&](std::size_t t) {
            constexpr std::size_t Chunk = 256;
            for (std::size_t begin; (begin = nextQuery.fetch_add(Chunk)) < queries.size() && !stop.load();) {
                const std::size_t end = std::min(queries.size(), begin + Chunk);
                for (std::size_t q = begin; q < end; ++q) {
                    const std::uint32_t i = queries[q];
                    index.Find(index.Hash(i), distance, [&](std::uint32_t j, int) {
                        if (j != i)
                            pairs[t].emplace_back(i, j);
                    });
                }
                done.fetch_add(end - begin);
            }
        };
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work, static_cast<std::size_t>(t));
    // This thread reports while the workers look.
    while (done.load() < total && !stop.load()) {
        if (progress && !progress(std::min(done.load(), total), total)) {
            stop = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& w : workers)
        w.join();
    if (!stop && progress && !progress(total, total))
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
