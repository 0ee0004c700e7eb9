// Duplicates and similar pictures at scale.
//
//   bench_similar [--benchmark_filter=...]
//
// LookUp: one picture's look-up in the hash index (PerceptualHashIndex) at each closeness,
// over 100,000 and 1,000,000 hashes. GroupAll: grouping the whole catalogue
// (SimilarPictureGroups, on up to 8 threads) at each closeness. The hashes are random, with
// one picture in fifty given a few near copies (1 to 12 bits off), as a catalogue with some
// recompressed or edited copies would have.
//
// HashCost: what the hashing adds to one imported camera-sized JPEG (4000 x 3000): the
// content hash of its file and the perceptual hash of its thumbnail, against the import's own
// least work on that picture (copying the file and decoding it to thumbnail size).
#include "core/ContentHash.h"
#include "core/PerceptualHashIndex.h"
#include "core/SimilarPictureGroups.h"
#include "model/values/ByteBuffer.h"
#include "imaging/PerceptualImageHash.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;

std::uint64_t Near(std::uint64_t hash, int bits, std::mt19937_64& random)
{
    std::set<int> flipped;
    while (static_cast<int>(flipped.size()) < bits)
        flipped.insert(static_cast<int>(random() % 64));
    for (int b : flipped)
        hash ^= std::uint64_t(1) << b;
    return hash;
}

const std::vector<SimilarPictureGroups::Picture>& Catalogue(std::size_t size)
{
    static std::map<std::size_t, std::vector<SimilarPictureGroups::Picture>> made;
    auto& pictures = made[size];
    if (!pictures.empty())
        return pictures;
    std::mt19937_64 random(size);
    pictures.reserve(size);
    long id = 1;
    while (pictures.size() < size) {
        const std::uint64_t hash = random();
        pictures.emplace_back(id++, hash);
        if (id % 50 == 0)
            for (int copy = 0; copy < 3 && pictures.size() < size; ++copy)
                pictures.emplace_back(id++, Near(hash, 1 + static_cast<int>(random() % 12), random));
    }
    return pictures;
}

const PerceptualHashIndex& Index(std::size_t size)
{
    static std::map<std::size_t, std::unique_ptr<PerceptualHashIndex>> made;
    auto& index = made[size];
    if (!index) {
        std::vector<std::uint64_t> hashes;
        for (const auto& p : Catalogue(size))
            hashes.push_back(p.hash);
        index = std::make_unique<PerceptualHashIndex>(std::move(hashes));
    }
    return *index;
}

void LookUp(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const int distance = SimilarPictureGroups::DistanceOf(static_cast<SimilarPictureGroups::Closeness>(state.range(1)));
    const PerceptualHashIndex& index = Index(size);
    std::mt19937_64 random(5);
    std::size_t found = 0;
    for (auto _ : state) {
        const std::uint64_t query = index.Hash(random() % size);
        index.Find(query, distance, [&](std::uint32_t, int) { ++found; });
    }
    state.counters["distance"] = distance;
    state.counters["found_per_lookup"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(LookUp)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"hashes", "closeness"})
    ->Unit(benchmark::kMicrosecond);

void GroupAll(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const int distance = SimilarPictureGroups::DistanceOf(static_cast<SimilarPictureGroups::Closeness>(state.range(1)));
    const auto& pictures = Catalogue(size);
    std::size_t groups = 0;
    for (auto _ : state)
        groups = SimilarPictureGroups::Find(pictures, {}, distance).size();
    state.counters["distance"] = distance;
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(GroupAll)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"hashes", "closeness"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A camera-sized JPEG with detail that costs its decoder what a photograph costs.
const std::string& CameraPicture()
{
    static std::string path;
    if (!path.empty())
        return path;
    const fs::path folder = fs::temp_directory_path() / "qn_bench_similar";
    fs::create_directories(folder);
    path = (folder / "camera.jpg").string();
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(9);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(random() % 40);
            line[x] = qRgb((x / 7 + n) % 256, (y / 5 + n) % 256, ((x + y) / 11 + n) % 256);
        }
    }
    image.save(QString::fromStdString(path), "JPEG", 90);
    return path;
}

void ImportLeastWork(benchmark::State& state)
{
    const std::string& source = CameraPicture();
    const std::string copy = source + ".copy";
    for (auto _ : state) {
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        benchmark::DoNotOptimize(ThumbnailMaker::FromFile(copy));
    }
    fs::remove(copy);
    state.counters["bytes"] = static_cast<double>(fs::file_size(source));
}
BENCHMARK(ImportLeastWork)->Unit(benchmark::kMillisecond);

void HashCost(benchmark::State& state)
{
    const std::string& source = CameraPicture();
    const ByteBuffer thumbnail = ThumbnailMaker::FromFile(source).bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContentHash::OfFile(source));
        std::uint64_t hash = 0;
        PerceptualImageHash::OfThumbnail(thumbnail, hash);
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(HashCost)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / "qn_bench_similar", ec);
    return 0;
}
