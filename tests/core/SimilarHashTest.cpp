#include "core/ContentHash.h"
#include "core/PerceptualHash.h"
#include "core/PerceptualHashIndex.h"
#include "core/SimilarPictureGroups.h"
#include "model/exceptions/QNException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

std::uint64_t FlipBits(std::uint64_t hash, int bits, std::mt19937_64& random)
{
    std::set<int> flipped;
    while (static_cast<int>(flipped.size()) < bits)
        flipped.insert(static_cast<int>(random() % 64));
    for (int b : flipped)
        hash ^= std::uint64_t(1) << b;
    return hash;
}

TEST(ContentHash, FilesAndBytesAgreeAndDifferentBytesDiffer)
{
    const auto dir = std::filesystem::temp_directory_path() / "qn_content_hash_test";
    std::filesystem::create_directories(dir);
    const std::string a = (dir / "a.bin").string();
    // Larger than one read block, so that the blocks are chained.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) % 251);
    std::ofstream(a, std::ios::binary) << bytes;

    const std::string hash = ContentHash::OfFile(a);
    EXPECT_TRUE(ContentHash::IsValid(hash)) << hash;
    EXPECT_EQ(hash, ContentHash::OfBytes(bytes.data(), bytes.size()));
    bytes.back() ^= 1;
    EXPECT_NE(hash, ContentHash::OfBytes(bytes.data(), bytes.size()));
    EXPECT_TRUE(ContentHash::IsValid(ContentHash::OfBytes("", 0)));
    EXPECT_THROW(ContentHash::OfFile((dir / "missing.bin").string()), QNException);
    EXPECT_FALSE(ContentHash::IsValid("0123"));
    EXPECT_FALSE(ContentHash::IsValid(std::string(32, 'g')));
    std::filesystem::remove_all(dir);
}

TEST(PerceptualHash, FlatAndStructuredPicturesAndDistance)
{
    // Values without ties among the frequencies.
    std::mt19937 random(3);
    float grey[PerceptualHash::Side * PerceptualHash::Side];
    for (float& v : grey)
        v = static_cast<float>(random() % 256);
    const std::uint64_t original = PerceptualHash::FromGrey(grey);
    // The same picture brighter and with more contrast gives the same bits.
    for (float& v : grey)
        v = v * 1.1f + 12.f;
    EXPECT_EQ(PerceptualHash::FromGrey(grey), original);
    // Mirrored left to right, the horizontal frequencies change sign.
    for (int y = 0; y < PerceptualHash::Side; ++y)
        std::reverse(grey + y * PerceptualHash::Side, grey + (y + 1) * PerceptualHash::Side);
    EXPECT_GT(PerceptualHash::Distance(PerceptualHash::FromGrey(grey), original), 8);
    EXPECT_EQ(PerceptualHash::Distance(0, ~std::uint64_t(0)), 64);
    EXPECT_EQ(PerceptualHash::Distance(5, 4), 1);
}

// The turned hashes worked out from the transform are those of the grid really turned, for
// each quarter, and differ from the other turns' hashes.
TEST(PerceptualHash, TurnedHashesAreThoseOfTheTurnedGrid)
{
    constexpr int N = PerceptualHash::Side;
    std::mt19937 random(5);
    std::vector<float> grey(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            grey[y * N + x] = static_cast<float>(x * 3 + (y * y) % 50 + random() % 90);
    // Clockwise by a quarter: the value at (x, y) goes to (N - 1 - y, x).
    const auto quarter = [](const std::vector<float>& g) {
        std::vector<float> t(N * N);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                t[x * N + (N - 1 - y)] = g[y * N + x];
        return t;
    };
    const PerceptualHash::WithTurns hashes = PerceptualHash::FromGreyWithTurns(grey.data());
    EXPECT_EQ(hashes.hash, PerceptualHash::FromGrey(grey.data()));
    struct Case {
        int degrees;
        int turn; // in hashes.turned
    };
    std::vector<float> turned = grey;
    for (const Case& c : {Case{90, 0}, Case{180, 1}, Case{270, 2}}) {
        turned = quarter(turned);
        const std::uint64_t actual = PerceptualHash::FromGrey(turned.data());
        EXPECT_LE(PerceptualHash::Distance(hashes.turned[static_cast<std::size_t>(c.turn)], actual), 1)
            << c.degrees << " degrees";
        // Not merely close to anything: the picture itself and the other turns are far off.
        EXPECT_GT(PerceptualHash::Distance(hashes.hash, actual), 12) << c.degrees << " degrees";
        for (int other = 0; other < 3; ++other) {
            if (other == c.turn)
                continue;
            EXPECT_GT(PerceptualHash::Distance(hashes.turned[static_cast<std::size_t>(other)], actual), 12)
                << c.degrees << " degrees against turn " << other;
        }
    }
}

// The index finds exactly what a comparison with every hash finds, at every distance.
TEST(PerceptualHashIndex, FindsWhatAFullScanFinds)
{
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < 3000; ++i)
        hashes.push_back(random());
    // Near neighbours of some, at every distance up to the largest.
    for (int i = 0; i < 600; ++i)
        hashes.push_back(FlipBits(hashes[static_cast<std::size_t>(i)], i % (PerceptualHashIndex::MaxDistance + 1), random));
    const PerceptualHashIndex index(hashes);
    for (const int distance : {0, 1, 3, 4, 7, 8, 12, 15, 20}) {
        for (int q = 0; q < 400; q += 7) {
            const std::uint64_t query = hashes[static_cast<std::size_t>(q)];
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = 0; i < hashes.size(); ++i)
                if (PerceptualHash::Distance(hashes[i], query) <= distance)
                    expected.push_back(i);
            std::vector<std::uint32_t> found = index.Within(query, distance);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "distance " << distance << ", query " << q;
        }
    }
}

// The walk over all pairs finds each pair within the distance once, over all its slices.
TEST(PerceptualHashIndex, EveryPairWithinTheDistanceOnceOverAllSlices)
{
    std::mt19937_64 random(43);
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < 1500; ++i)
        hashes.push_back(random());
    for (int i = 0; i < 500; ++i)
        hashes.push_back(FlipBits(hashes[static_cast<std::size_t>(i)], i % 16, random));
    const PerceptualHashIndex index(hashes);
    const std::atomic<bool> go{false};
    for (const int distance : {0, 3, 8, 12, 15}) {
        std::set<std::pair<std::uint32_t, std::uint32_t>> expected;
        for (std::uint32_t i = 0; i < hashes.size(); ++i)
            for (std::uint32_t j = i + 1; j < hashes.size(); ++j)
                if (PerceptualHash::Distance(hashes[i], hashes[j]) <= distance)
                    expected.emplace(i, j);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
        for (int slice = 0; slice < 5; ++slice)
            index.ForEachPair(distance, slice, 5, go, [&](std::uint32_t a, std::uint32_t b) { found.emplace_back(a, b); });
        EXPECT_EQ(found.size(), expected.size()) << "distance " << distance;
        using Pairs = std::set<std::pair<std::uint32_t, std::uint32_t>>;
        EXPECT_EQ(Pairs(found.begin(), found.end()), expected) << "distance " << distance;
    }
}

// The join with another list (filed one part at a time) finds each pair within the distance
// once, over all parts and slices.
TEST(PerceptualHashIndex, EveryPairWithAnotherListOnceOverAllPartsAndSlices)
{
    std::mt19937_64 random(44);
    std::vector<std::uint64_t> hashes, others;
    for (int i = 0; i < 1500; ++i)
        hashes.push_back(random());
    for (int i = 0; i < 2000; ++i)
        others.push_back(i < 600 ? FlipBits(hashes[static_cast<std::size_t>(i)], i % 16, random) : random());
    // A larger list walked from the other side.
    for (int i = 0; i < 3; ++i)
        others.push_back(hashes[7]);
    const PerceptualHashIndex index(hashes);
    const PerceptualHashIndex small(std::vector<std::uint64_t>(hashes.begin(), hashes.begin() + 40));
    const std::atomic<bool> go{false};
    for (const PerceptualHashIndex* joined : {&index, &small}) {
        for (const int distance : {0, 3, 8, 12}) {
            std::set<std::pair<std::uint32_t, std::uint32_t>> expected;
            for (std::uint32_t i = 0; i < joined->Size(); ++i)
                for (std::uint32_t j = 0; j < others.size(); ++j)
                    if (PerceptualHash::Distance(joined->Hash(i), others[j]) <= distance)
                        expected.emplace(i, j);
            std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
            for (int part = 0; part < PerceptualHashIndex::Parts; ++part) {
                const PerceptualHashIndex::Filing filing(others, part);
                for (int slice = 0; slice < 3; ++slice)
                    joined->ForEachPairWith(filing, distance, slice, 3, go,
                                            [&](std::uint32_t a, std::uint32_t b) { found.emplace_back(a, b); });
            }
            EXPECT_EQ(found.size(), expected.size()) << "distance " << distance << ", " << joined->Size();
            using Pairs = std::set<std::pair<std::uint32_t, std::uint32_t>>;
            EXPECT_EQ(Pairs(found.begin(), found.end()), expected) << "distance " << distance;
        }
    }
}

// Turned hashes link a picture with a copy of it turned by 90, 180 or 270 degrees: q close to
// p turned, and p close to q turned back. A picture merely close to another's turned hash is
// a chance match, and a row without turned hashes (from before they were kept) is linked as
// it stands only. The whole catalogue and the seeds' look-ups agree.
TEST(SimilarPictureGroups, TurnedHashesLinkTurnedCopiesBothWays)
{
    std::mt19937_64 random(8);
    using Turns = std::array<std::uint64_t, 3>;
    const auto near = [&](std::uint64_t h, int bits) { return FlipBits(h, bits, random); };
    const std::uint64_t a = random(), d = random(), e = random(), s = random();
    const Turns at = {random(), random(), random()};
    const Turns dt = {random(), random(), random()};
    const Turns et = {random(), random(), random()};
    std::vector<SimilarPictureGroups::Picture> pictures = {
        // a, and a copy turned by 90 degrees: its turns are a turned by 180, 270 and 360.
        {10, a, at},
        {11, near(at[0], 2), Turns{near(at[1], 1), near(at[2], 2), near(a, 1)}},
        // Close to a turned by 180 or 270 degrees, but without turned hashes, or with others.
        {12, near(at[1], 2)},
        {13, near(at[2], 2), Turns{random(), random(), random()}},
        // d, and a copy turned by 270 degrees.
        {20, d, dt},
        {21, near(dt[2], 2), Turns{near(d, 2), near(dt[0], 1), near(dt[1], 2)}},
        // A picture that looks the same turned, and a plain copy of it: close as they stand.
        {30, s, Turns{near(s, 1), s, near(s, 2)}},
        {31, near(s, 1), Turns{s, s, s}},
        // e, and a copy turned by 180 degrees.
        {50, e, et},
        {51, near(et[1], 2), Turns{near(et[2], 1), near(e, 2), near(et[0], 1)}},
        // Unrelated, with and without turns.
        {40, random(), Turns{random(), random(), random()}},
        {41, random()},
    };
    for (long id = 100; id < 5000; ++id)
        pictures.emplace_back(id, random(), Turns{random(), random(), random()});

    const int exact = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Exact);
    const int close = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Close);
    using Groups = std::vector<std::vector<long>>;
    const Groups expected = {{10, 11}, {20, 21}, {30, 31}, {50, 51}};
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, exact), expected);
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, close), expected);
    struct Seeded {
        long seed;
        Groups groups;
    };
    for (const Seeded& c : {Seeded{10, {{10, 11}}}, Seeded{11, {{10, 11}}}, Seeded{20, {{20, 21}}},
                            Seeded{21, {{20, 21}}}, Seeded{51, {{50, 51}}}, Seeded{12, {}}, Seeded{13, {}},
                            Seeded{40, {}}, Seeded{41, {}}})
        EXPECT_EQ(SimilarPictureGroups::Find(pictures, {c.seed}, close), c.groups) << c.seed;
    // Stopped while the turned hashes are joined: nothing, and it says so.
    bool cancelled = false;
    EXPECT_TRUE(SimilarPictureGroups::Find(pictures, {}, close,
                                           [](std::size_t done, std::size_t total) { return done < total / 2; },
                                           &cancelled)
                    .empty());
    EXPECT_TRUE(cancelled);
}

TEST(SimilarPictureGroups, GroupsLinkedPicturesAndLeavesTheOthersOut)
{
    std::mt19937_64 random(7);
    const std::uint64_t a = random(), b = random();
    std::vector<SimilarPictureGroups::Picture> pictures = {
        {10, a}, {11, random()}, {12, FlipBits(a, 2, random)}, {13, b}, {14, FlipBits(b, 6, random)},
        {15, random()}, {16, a},
    };
    // Many unrelated ones, so that several threads share the work.
    for (long id = 100; id < 20000; ++id)
        pictures.emplace_back(id, random());

    const int exact = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Exact);
    const int close = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Close);
    EXPECT_LT(exact, close);
    EXPECT_LT(close, SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Loose));

    using Groups = std::vector<std::vector<long>>;
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, exact), (Groups{{10, 12, 16}}));
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, close), (Groups{{10, 12, 16}, {13, 14}}));
    // Only the groups of the chosen pictures.
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {14, 11}, close), (Groups{{13, 14}}));
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {16}, exact, {}, nullptr, 1), (Groups{{10, 12, 16}}));

    // Cancelled: nothing, and it says so.
    bool cancelled = false;
    EXPECT_TRUE(SimilarPictureGroups::Find(pictures, {}, close, [](std::size_t, std::size_t) { return false; },
                                           &cancelled)
                    .empty());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(SimilarPictureGroups::Find({}, {}, close).empty());
}

} // namespace
