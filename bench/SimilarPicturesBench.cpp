// Duplicates and similar pictures at scale.
//
//   bench_similar [--benchmark_filter=...]
//
// LookUp: one picture's look-up in the hash index (PerceptualHashIndex) at each closeness,
// over 100,000 and 1,000,000 hashes. GroupAll: grouping the whole catalogue
// (SimilarPictureGroups, on up to 8 threads) at each closeness, with the pictures' turned
// hashes (turns:1) and without them (turns:0, what rows from before they were kept give, and
// the work the grouping did before it looked at turns). The hashes are random, with one
// picture in fifty given a few near copies (1 to 12 bits off) and a copy turned by a quarter,
// as a catalogue with some recompressed, edited or turned copies would have; "mixed" counts
// the links between pictures of different families (chance matches of random hashes).
//
// TurnedCopies: fifty drawn pictures, each turned by 90, 180 and 270 degrees, hashed from
// their thumbnails as the catalogue hashes them: how many turned copies each closeness finds
// with and without the turned hashes, and how many links between different drawings it makes.
//
// HashCost: what the hashing adds to one imported camera-sized JPEG (4000 x 3000): the
// content hash of its file and the perceptual hash of its thumbnail, against the import's own
// least work on that picture (copying the file and decoding it to thumbnail size).
#include "core/ContentHash.h"
#include "core/PerceptualHash.h"
#include "core/PerceptualHashIndex.h"
#include "core/SimilarPictureGroups.h"
#include "model/values/ByteBuffer.h"
#include "imaging/PerceptualImageHash.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

using Turns = std::array<std::uint64_t, 3>;

struct Catalogued {
    std::vector<SimilarPictureGroups::Picture> pictures;
    std::vector<std::size_t> family; // per picture: the picture its copies came from
};

Turns NearTurns(const Turns& turns, int bits, std::mt19937_64& random)
{
    return {Near(turns[0], bits, random), Near(turns[1], bits, random), Near(turns[2], bits, random)};
}

const Catalogued& Catalogue(std::size_t size)
{
    static std::map<std::size_t, Catalogued> made;
    Catalogued& catalogue = made[size];
    auto& pictures = catalogue.pictures;
    if (!pictures.empty())
        return catalogue;
    std::mt19937_64 random(size);
    pictures.reserve(size);
    catalogue.family.reserve(size);
    long id = 1;
    while (pictures.size() < size) {
        const std::uint64_t hash = random();
        const Turns turns = {random(), random(), random()};
        const std::size_t family = pictures.size();
        pictures.emplace_back(id++, hash, turns);
        catalogue.family.push_back(family);
        if (id % 50 == 0) {
            for (int copy = 0; copy < 3 && pictures.size() < size; ++copy) {
                const int bits = 1 + static_cast<int>(random() % 12);
                pictures.emplace_back(id++, Near(hash, bits, random), NearTurns(turns, bits, random));
                catalogue.family.push_back(family);
            }
            if (pictures.size() < size) {
                // Turned by a quarter: its hash is the first turn's, its turns lead back.
                const int bits = 1 + static_cast<int>(random() % 3);
                pictures.emplace_back(id++, Near(turns[0], bits, random),
                                      Turns{Near(turns[1], bits, random), Near(turns[2], bits, random),
                                            Near(hash, bits, random)});
                catalogue.family.push_back(family);
            }
        }
    }
    return catalogue;
}

std::vector<SimilarPictureGroups::Picture> WithoutTurns(const std::vector<SimilarPictureGroups::Picture>& pictures)
{
    std::vector<SimilarPictureGroups::Picture> plain;
    plain.reserve(pictures.size());
    for (const auto& p : pictures)
        plain.emplace_back(p.id, p.hash);
    return plain;
}

const PerceptualHashIndex& Index(std::size_t size)
{
    static std::map<std::size_t, std::unique_ptr<PerceptualHashIndex>> made;
    auto& index = made[size];
    if (!index) {
        std::vector<std::uint64_t> hashes;
        for (const auto& p : Catalogue(size).pictures)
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
    const Catalogued& catalogue = Catalogue(size);
    const std::vector<SimilarPictureGroups::Picture> pictures =
        state.range(2) ? catalogue.pictures : WithoutTurns(catalogue.pictures);
    std::vector<std::vector<long>> groups;
    for (auto _ : state)
        groups = SimilarPictureGroups::Find(pictures, {}, distance);
    // Links between families: each group joins its families with one link fewer than it holds.
    std::size_t mixed = 0;
    std::size_t turnedFound = 0;
    for (const std::vector<long>& group : groups) {
        std::set<std::size_t> families;
        for (const long id : group)
            families.insert(catalogue.family[static_cast<std::size_t>(id - 1)]);
        mixed += families.size() - 1;
    }
    // The turned copies (the last of each family of five) found with their family.
    std::vector<char> grouped(size, 0);
    for (const std::vector<long>& group : groups)
        for (const long id : group)
            grouped[static_cast<std::size_t>(id - 1)] = 1;
    std::size_t turnedCopies = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (catalogue.family[i] + 4 == i) {
            ++turnedCopies;
            turnedFound += grouped[i] != 0;
        }
    state.counters["distance"] = distance;
    state.counters["groups"] = static_cast<double>(groups.size());
    state.counters["mixed"] = static_cast<double>(mixed);
    state.counters["turned_found"] = static_cast<double>(turnedFound);
    state.counters["turned_copies"] = static_cast<double>(turnedCopies);
}
BENCHMARK(GroupAll)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"hashes", "closeness", "turns"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A drawn picture: a sky, ground at some height, a sun, and a few shapes and colours of its
// own, with some grain; no two alike.
QImage Drawn(int n)
{
    std::mt19937 random(static_cast<unsigned>(1000 + n));
    const auto pick = [&](int from, int to) { return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1)); };
    const int width = 900;
    const int height = 600;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height * 0.6);
    sky.setColorAt(0, QColor(pick(0, 120), pick(40, 160), pick(120, 255)));
    sky.setColorAt(1, QColor(pick(150, 255), pick(150, 255), pick(150, 255)));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    const int horizon = pick(height / 3, height * 3 / 4);
    p.setBrush(QColor(pick(20, 140), pick(60, 180), pick(0, 120)));
    p.drawRect(0, horizon, width, height - horizon);
    p.setBrush(QColor(250, pick(180, 250), pick(60, 160)));
    p.drawEllipse(QPoint(pick(50, width - 50), pick(30, horizon - 30)), pick(20, 60), pick(20, 60));
    for (int shape = pick(2, 6); shape > 0; --shape) {
        p.setBrush(QColor(pick(0, 255), pick(0, 255), pick(0, 255)));
        const QRect r(pick(0, width - 100), pick(0, height - 80), pick(40, 300), pick(40, 250));
        if (random() % 2)
            p.drawRect(r);
        else
            p.drawEllipse(r);
    }
    p.end();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int g = static_cast<int>(random() % 13) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + g, 255), qBound(0, qGreen(c) + g, 255), qBound(0, qBlue(c) + g, 255));
        }
    }
    return image;
}

SimilarPictureGroups::Picture HashedThumbnail(long id, const QImage& picture, bool turns)
{
    const ByteBuffer thumbnail = ThumbnailMaker::FromImage(RasterImage(picture)).bytes;
    PerceptualHash::WithTurns hashes;
    PerceptualImageHash::OfThumbnail(thumbnail, hashes);
    return turns ? SimilarPictureGroups::Picture(id, hashes.hash, hashes.turned)
                 : SimilarPictureGroups::Picture(id, hashes.hash);
}

void TurnedCopies(benchmark::State& state)
{
    constexpr int Sources = 50;
    const bool turns = state.range(0) != 0;
    // Ids: source n is 10 n, its copies turned by 90, 180 and 270 degrees 10 n + 1 .. 3.
    std::vector<SimilarPictureGroups::Picture> pictures;
    for (int n = 0; n < Sources; ++n) {
        const QImage source = Drawn(n);
        pictures.push_back(HashedThumbnail(10L * n, source, turns));
        for (int quarter = 1; quarter <= 3; ++quarter)
            pictures.push_back(HashedThumbnail(10L * n + quarter, source.transformed(QTransform().rotate(90 * quarter)), turns));
    }
    for (auto _ : state) {
        for (int closeness = 0; closeness <= 2; ++closeness) {
            const int distance = SimilarPictureGroups::DistanceOf(static_cast<SimilarPictureGroups::Closeness>(closeness));
            const std::vector<std::vector<long>> groups = SimilarPictureGroups::Find(pictures, {}, distance);
            std::size_t found[4] = {0, 0, 0, 0};
            std::size_t falseLinks = 0;
            for (const std::vector<long>& group : groups) {
                for (const long id : group)
                    if (id % 10 != 0 && std::binary_search(group.begin(), group.end(), id - id % 10))
                        ++found[id % 10];
                // Pictures drawn apart that ended up in one group: each group joins its drawings
                // with one link fewer than it holds.
                std::set<long> drawings;
                for (const long id : group)
                    drawings.insert(id / 10);
                falseLinks += drawings.size() - 1;
            }
            const std::string at = "d" + std::to_string(distance) + "_";
            state.counters[at + "found90"] = static_cast<double>(found[1]);
            state.counters[at + "found180"] = static_cast<double>(found[2]);
            state.counters[at + "found270"] = static_cast<double>(found[3]);
            state.counters[at + "false_links"] = static_cast<double>(falseLinks);
        }
    }
}
BENCHMARK(TurnedCopies)->Arg(0)->Arg(1)->ArgName("turns")->Unit(benchmark::kMillisecond)->Iterations(1);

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
