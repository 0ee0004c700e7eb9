#include "core/SimilarPictureGroups.h"

#include "core/PerceptualHash.h"
#include "core/PerceptualHashIndex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Runs work(unit, thread) for units 0 .. count - 1 on the threads while this thread reports
// how far the whole is (before units were done in earlier phases, of total). False when
// stopped, by progress or before.
bool RunPhase(std::size_t count, int threads, std::size_t before, std::size_t total,
              const SimilarPictureGroups::Progress& progress, std::atomic<bool>& stop,
              const std::function<void(std::size_t unit, std::size_t thread)>& work)
{
    if (stop.load())
        return false;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t unit; (unit = next.fetch_add(1)) < count && !stop.load();) {
                work(unit, static_cast<std::size_t>(t));
                done.fetch_add(1);
            }
        });
    while (done.load() < count && !stop.load()) {
        if (progress && !progress(std::min(before + done.load(), total), total)) {
            stop = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& w : workers)
        w.join();
    return !stop.load();
}

} // namespace

std::vector<std::vector<long>> SimilarPictureGroups::Find(const std::vector<Picture>& pictures,
                                                          const std::vector<long>& seeds, int distance,
                                                          const Progress& progress, bool* cancelled,
                                                          int threads)
{
    if (cancelled)
        *cancelled = false;
    // The index takes no more; the checks below must agree with it.
    distance = std::clamp(distance, 0, PerceptualHashIndex::MaxDistance);
    std::vector<std::uint64_t> hashes(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        hashes[i] = pictures[i].hash;
    const PerceptualHashIndex index(std::move(hashes));

    // A turned copy is told from a chance match both ways: q lies within the distance of p
    // turned by a quarter (turn 0) or a half (turn 1), and p within a little more of q turned
    // back (a turned thumbnail's hash lies a few bits from the turned hashes). Three quarters
    // are q's quarter turn the other way round. Pictures without turned hashes (rows from
    // before they were kept) are linked as they stand only.
    const int back = std::min(distance + TurnSlack, PerceptualHashIndex::MaxDistance);
    const auto turnedCopy = [&](std::uint32_t p, std::uint32_t k, std::uint32_t q) {
        const Picture& a = pictures[p];
        const Picture& b = pictures[q];
        return a.hasTurnedHashes && b.hasTurnedHashes &&
               PerceptualHash::Distance(a.turnedHashes[k], b.hash) <= distance &&
               PerceptualHash::Distance(a.hash, b.turnedHashes[2 - k]) <= back;
    };
    const auto close = [&](std::uint64_t a, std::uint64_t b) { return PerceptualHash::Distance(a, b) <= distance; };

    // The quarter and half turns are enough for the whole list: q is p turned by three
    // quarters exactly when p is q turned by one, which the quarter turns of q find. Each
    // with its picture's place times 2 plus its turn.
    std::vector<std::uint64_t> turned;
    std::vector<std::uint32_t> owners;
    const std::size_t withTurns = static_cast<std::size_t>(
        std::count_if(pictures.begin(), pictures.end(), [](const Picture& p) { return p.hasTurnedHashes; }));
    const bool all = seeds.empty();
    if (all) {
        turned.reserve(withTurns * 2);
        owners.reserve(withTurns * 2);
        for (std::uint32_t i = 0; i < pictures.size(); ++i)
            if (pictures[i].hasTurnedHashes)
                for (std::uint32_t k = 0; k < 2; ++k) {
                    turned.push_back(pictures[i].turnedHashes[k]);
                    owners.push_back(i * 2 + k);
                }
    }

    // The pictures to look up from: all, or the seeds' places.
    std::vector<std::uint32_t> queries;
    if (all) {
        queries.resize(pictures.size());
        std::iota(queries.begin(), queries.end(), 0u);
    } else {
        const std::unordered_set<long> wanted(seeds.begin(), seeds.end());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (wanted.count(pictures[i].id))
                queries.push_back(static_cast<std::uint32_t>(i));
    }

    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    threads = std::max(1, std::min<int>(threads, static_cast<int>(queries.size() / 1024) + 1));
    if (queries.empty())
        return {};
    std::atomic<bool> stop{false};
    std::vector<Pairs> pairs(static_cast<std::size_t>(threads));
    // The turned hashes are joined with the pictures part by part (one filing of them in
    // memory at a time), after the pictures with one another.
    const std::size_t turnPhases = turned.empty() ? 0 : PerceptualHashIndex::Parts;
    const std::size_t slices = static_cast<std::size_t>(threads) * 16;
    constexpr std::size_t Chunk = 256;
    const std::size_t firstUnits = all ? slices : (queries.size() + Chunk - 1) / Chunk;
    const std::size_t total = firstUnits + turnPhases * slices;
    bool going = true;
    if (all) {
        // The whole list: buckets joined with their neighbours, sliced over the threads.
        going = RunPhase(slices, threads, 0, total, progress, stop, [&](std::size_t slice, std::size_t t) {
            index.ForEachPair(distance, static_cast<int>(slice), static_cast<int>(slices), stop,
                              [&](std::uint32_t i, std::uint32_t j) { pairs[t].emplace_back(i, j); });
        });
    } else {
        // The seeds: their own hash and their turned hashes looked up.
        going = RunPhase(firstUnits, threads, 0, total, progress, stop, [&](std::size_t chunk, std::size_t t) {
            const std::size_t end = std::min(queries.size(), (chunk + 1) * Chunk);
            for (std::size_t q = chunk * Chunk; q < end; ++q) {
                const std::uint32_t i = queries[q];
                index.Find(index.Hash(i), distance, [&](std::uint32_t j, int) {
                    if (j != i)
                        pairs[t].emplace_back(i, j);
                });
                if (!pictures[i].hasTurnedHashes)
                    continue;
                // Every picture a turned link could tie to the seed lies within the distance
                // of its quarter turn, or within a little more of its other turns.
                const auto linked = [&](std::uint32_t j, int) {
                    if (j != i && (turnedCopy(i, 0, j) || turnedCopy(j, 0, i) || turnedCopy(i, 1, j) ||
                                   turnedCopy(j, 1, i)))
                        pairs[t].emplace_back(i, j);
                };
                index.Find(pictures[i].turnedHashes[0], distance, linked);
                index.Find(pictures[i].turnedHashes[1], back, linked);
                index.Find(pictures[i].turnedHashes[2], back, linked);
            }
        });
    }
    // Each part's filing is made while the part before is joined.
    PerceptualHashIndex::Filing filing;
    if (turnPhases > 0)
        filing = PerceptualHashIndex::Filing(turned, 0);
    for (std::size_t phase = 0; going && phase < turnPhases; ++phase) {
        PerceptualHashIndex::Filing upcoming;
        std::thread filer;
        if (phase + 1 < turnPhases)
            filer = std::thread([&] { upcoming = PerceptualHashIndex::Filing(turned, static_cast<int>(phase + 1)); });
        going = RunPhase(slices, threads, firstUnits + phase * slices, total, progress, stop,
                         [&](std::size_t slice, std::size_t t) {
            index.ForEachPairWith(filing, distance, static_cast<int>(slice), static_cast<int>(slices), stop,
                                  [&](std::uint32_t q, std::uint32_t other) {
                const std::uint32_t p = owners[other] / 2;
                const std::uint32_t k = owners[other] % 2;
                // A picture that looks alike turned is no pair with itself; pictures close as
                // they stand were paired above.
                if (p == q || close(pictures[p].hash, pictures[q].hash) || !turnedCopy(p, k, q))
                    return;
                // Each pair once, from the first of: the higher place the lower turned by a
                // quarter, the lower the higher turned by a quarter, then the same by a half.
                const std::uint32_t low = std::min(p, q);
                const std::uint32_t high = std::max(p, q);
                const std::uint32_t order = (p == low ? 0 : 1) + 2 * k;
                for (std::uint32_t earlier = 0; earlier < order; ++earlier) {
                    const bool fromLow = earlier % 2 == 0;
                    if (turnedCopy(fromLow ? low : high, earlier / 2, fromLow ? high : low))
                        return;
                }
                pairs[t].emplace_back(low, high);
            });
        });
        if (filer.joinable())
            filer.join();
        filing = std::move(upcoming);
    }
    if (going && progress && !progress(total, total))
        stop = true;
    if (!going || stop) {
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
        groups[static_cast<std::size_t>(slot[r])].push_back(pictures[i].id);
    }
    for (std::vector<long>& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end(),
              [](const std::vector<long>& a, const std::vector<long>& b) { return a.front() < b.front(); });
    return groups;
}

} // namespace QN
