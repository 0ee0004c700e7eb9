// Thumbnails of 100 HEIC and 100 RAW-sized DNG pictures on 8 workers: the program's readers
// (ThumbnailMaker::FromFile, as the import's workers call it) beside vipsthumbnail for HEIC
// and LibRaw's own preview extraction for DNG (in this process over LibRaw's API, and its
// simple_dcraw -e tool). Each iteration makes the 100 thumbnails once.
//
//   bench_library_formats [--benchmark_filter=...]
//
// The pictures are made at start in a temporary folder and removed at the end: HEICs of
// 4032 x 3024 (a phone's 12 megapixels) by heif-enc, without and with the 320 x 240
// thumbnail phones embed; DNGs of 6000 x 4000 16-bit photosites (24 megapixels) with a
// 1620 x 1080 JPEG preview. Four distinct files of each kind, linked to 100 names.

#include "imaging/ImageFileReader.h"
#include "imaging/ThumbnailMaker.h"
#include "picture/QNImagingException.h"

#include "../tests/imaging/HeifTestFiles.h"
#include "../tests/imaging/LibraryFormatFiles.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets both the threads OnWorkers starts and the processes Processes starts, so the program and
// the outside tools are measured with the same parallelism.
constexpr int kWorkers = 8;
constexpr int kPictures = 100;
constexpr int kDistinct = 4;

// Makes a synthetic photograph of smooth waves with grain over them. The generator is seeded with
// the picture's number, so a seed gives the same pixels at each run.
QImage PhotoLike(int w, int h, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-10, 10);
    QImage image(w, h, QImage::Format_RGB32);
    // The seed changes the wave's width, 0.002 for picture 0 up to 0.005 for picture 3, so the
    // pictures differ in more than their grain.
    const double fx = 0.002 + 0.001 * seed;
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::sin(x * fx) * std::cos(y * 0.003);
            const int r = static_cast<int>(128 + 100 * a) + grain(random);
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.001 + seed)) + grain(random);
            // The two ramps reach at most 254 each, so their mean runs from 0 to 254 and the grain
            // takes it to between -10 and 264. Blue is the channel that needs the clamp below; red
            // stays within 18 to 238.
            const int b = (x * 255 / w + y * 255 / h) / 2 + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// Runs the work for every index on the workers, each taking the next index.
void OnWorkers(int count, const std::function<void(int)>& work)
{
    // The shared counter hands each index to exactly one thread. The work runs on bare threads, so
    // an exception that leaves it ends the process; callers catch what they expect inside the
    // work.
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t)
        threads.emplace_back([&] {
            // The increment and the test are one step on the value taken, so a thread that draws
            // count or more stops. With 4 indices, four of the eight threads find nothing to do.
            for (int i; (i = next++) < count;)
                work(i);
        });
    // The threads hold references to the counter and the work, so all must end before this
    // returns. Callers also rely on it to read results without a lock.
    for (std::thread& t : threads)
        t.join();
}

// Owns the temporary folder and the three lists of names. A list holds either kPictures names or
// none, which is how the benchmarks learn that a kind could not be made.
class Pictures {
public:
    Pictures()
    {
        // The process number keeps the folders of two runs at the same time apart.
        m_dir = fs::temp_directory_path() / ("qnbench-formats-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "out");
        // Sized beforehand so that each worker writes only its own element and needs no lock. An
        // element left empty marks a file that failed.
        std::vector<std::string> heic(kDistinct), heicThumb(kDistinct), dng(kDistinct);
        OnWorkers(kDistinct, [&](int i) {
            const QImage photo = PhotoLike(4032, 3024, i);
            const std::string png = (m_dir / ("s" + std::to_string(i) + ".png")).string();
            photo.save(QString::fromStdString(png), "PNG");
            // x265's fastest preset: the files decode as any other HEIC, and are made in
            // seconds rather than minutes.
            auto encode = [&](const std::string& out, bool thumbnail) {
                QStringList a{QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-p"), QStringLiteral("preset=ultrafast")};
                if (thumbnail)
                    a << QStringLiteral("-t") << QStringLiteral("320");
                a << QStringLiteral("-o") << QString::fromStdString(out) << QString::fromStdString(png);
                QProcess p;
                p.start(QStringLiteral("heif-enc"), a);
                // Waits up to 30 minutes. The wait also returns false when heif-enc could not be
                // started, so the exit code counts only for a process that finished.
                const bool ok = p.waitForFinished(1800000) && p.exitCode() == 0;
                if (!ok)
                    std::fprintf(stderr, "heif-enc failed: %s\n", p.readAllStandardError().constData());
                return ok;
            };
            const std::string plain = (m_dir / ("h" + std::to_string(i) + ".heic")).string();
            const std::string withThumb = (m_dir / ("t" + std::to_string(i) + ".heic")).string();
            // The path is stored only after a successful encode, because Link takes a non-empty
            // path as a file that exists.
            if (encode(plain, false))
                heic[i] = plain;
            if (encode(withThumb, true))
                heicThumb[i] = withThumb;
            // Both encodes read this PNG, so it can go only after the second.
            fs::remove(png);
            const std::string d = (m_dir / ("d" + std::to_string(i) + ".dng")).string();
            if (QNLibraryFormatFiles::WriteDng(d, 6000, 4000, 1620, 1080, qRgb(90 + 10 * i, 120, 150)))
                dng[i] = d;
        });
        // Runs after the workers have been joined, when the vectors are complete.
        Link(heic, "heic", m_heic);
        Link(heicThumb, "thumb.heic", m_heicThumb);
        Link(dng, "dng", m_dng);
        std::fprintf(stderr, "%zu HEIC, %zu HEIC with thumbnails, %zu DNG pictures\n", m_heic.size(),
                     m_heicThumb.size(), m_dng.size());
    }
    ~Pictures()
    {
        // The error code overload reports a failure instead of throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const std::vector<std::string>& Heic() const { return m_heic; }
    const std::vector<std::string>& HeicWithThumbnails() const { return m_heicThumb; }
    const std::vector<std::string>& Dng() const { return m_dng; }
    fs::path Out() const { return m_dir / "out"; }

private:
    void Link(const std::vector<std::string>& made, const std::string& extension, std::vector<std::string>& names)
    {
        // One missing file leaves the whole list empty, so no benchmark runs over a smaller or
        // less varied set.
        for (const std::string& m : made)
            if (m.empty())
                return;
        for (int n = 0; n < kPictures; ++n) {
            // The extension keeps the kinds apart in one folder: p5.heic, p5.thumb.heic and
            // p5.dng. The made files start with h, t or d and cannot collide with these.
            const fs::path name = m_dir / ("p" + std::to_string(n) + "." + extension);
            // Name n points to file n % 4, so p5 is file 1 and each file gets 25 names. Hard links
            // add names without copying the data.
            fs::create_hard_link(made[n % kDistinct], name);
            names.push_back(name.string());
        }
    }

    fs::path m_dir;
    std::vector<std::string> m_heic, m_heicThumb, m_dng;
};

// The pictures are made at the first call and kept until the program exits. The benchmarks call
// this before their timed loop, so the making is not measured, and a filter that leaves out all of
// them makes no pictures.
Pictures& Set()
{
    static Pictures pictures;
    return pictures;
}

void Ours(benchmark::State& state, const std::vector<std::string>& files)
{
    if (files.empty()) {
        state.SkipWithError("the pictures could not be made (an encoder is missing)");
        return;
    }
    for (auto _ : state) {
        // Atomic because several workers may fail at once, and new for each iteration.
        std::atomic<int> failed{0};
        OnWorkers(int(files.size()), [&](int i) {
            // The exception has to be caught on the worker's own thread; it cannot pass through
            // the join to the benchmark.
            try {
                ThumbnailMaker::Thumbnail t = ThumbnailMaker::FromFile(files[std::size_t(i)]);
                // Uses the result, so the compiler cannot drop the work that made it.
                benchmark::DoNotOptimize(t.bytes.GetData());
            } catch (const QNImagingException&) {
                ++failed;
            }
        });
        if (failed)
            state.SkipWithError("a thumbnail failed");
    }
    // Gives pictures per second: 3 iterations over 100 files count as 300 items.
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
}

// The files split over eight processes of the program, all at once.
void Processes(benchmark::State& state, const std::vector<std::string>& files, const QString& program,
               const std::function<QStringList(const std::vector<std::string>&)>& arguments)
{
    // Looks for the program first, so a machine without the tool reports a skip with its reason
    // and starts nothing.
    if (files.empty() || QStandardPaths::findExecutable(program).isEmpty()) {
        state.SkipWithError((program.toStdString() + " or the pictures are missing").c_str());
        return;
    }
    for (auto _ : state) {
        // QProcess can be neither copied nor moved, hence the pointers.
        std::vector<std::unique_ptr<QProcess>> running;
        for (int w = 0; w < kWorkers; ++w) {
            std::vector<std::string> part;
            // Takes every eighth file from w on: processes 0 to 3 get 13 files and 4 to 7 get 12.
            // As 8 is a multiple of kDistinct, the names given to one process all link to the same
            // made file.
            for (std::size_t i = std::size_t(w); i < files.size(); i += kWorkers)
                part.push_back(files[i]);
            auto p = std::make_unique<QProcess>();
            p->setWorkingDirectory(QString::fromStdString(Set().Out().string()));
            // Returns without waiting for the process to end, so all eight run together; the
            // waiting is left to the second loop.
            p->start(program, arguments(part));
            running.push_back(std::move(p));
        }
        // Waits up to ten minutes for each. The iteration lasts until the slowest process ends and
        // includes starting them.
        for (auto& p : running)
            if (!p->waitForFinished(600000) || p->exitCode() != 0)
                state.SkipWithError((program.toStdString() + " failed: " + p->readAllStandardError().toStdString()).c_str());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
}

void HeicOurs(benchmark::State& state) { Ours(state, Set().Heic()); }
void HeicWithThumbnailsOurs(benchmark::State& state) { Ours(state, Set().HeicWithThumbnails()); }

QStringList VipsArguments(const std::vector<std::string>& files)
{
    // vipsthumbnail puts the input's base name in place of %s, so p7.heic becomes p7.jpg in the
    // out folder. Names differ between processes, and later iterations write over the same files.
    QStringList a{QStringLiteral("--size"), QStringLiteral("100x100"), QStringLiteral("-o"),
                  QString::fromStdString((Set().Out() / "%s.jpg").string())};
    for (const std::string& f : files)
        a << QString::fromStdString(f);
    return a;
}
void HeicVipsthumbnail(benchmark::State& state) { Processes(state, Set().Heic(), QStringLiteral("vipsthumbnail"), VipsArguments); }
void HeicWithThumbnailsVipsthumbnail(benchmark::State& state)
{
    Processes(state, Set().HeicWithThumbnails(), QStringLiteral("vipsthumbnail"), VipsArguments);
}

void DngOurs(benchmark::State& state) { Ours(state, Set().Dng()); }

// LibRaw's own way to a preview: open, unpack the embedded preview and hand it over in memory
// (no decode of the JPEG, no thumbnail made: less work than a thumbnail).
void DngLibRawPreviewExtraction(benchmark::State& state)
{
    const std::vector<std::string>& files = Set().Dng();
    if (files.empty()) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    for (auto _ : state) {
        OnWorkers(int(files.size()), [&](int i) {
            // Each file gets a LibRaw object of its own, so no state is shared between workers. It
            // is a large object, kept off the thread's stack.
            auto raw = std::make_unique<LibRaw>();
            // The preview can be unpacked only from an opened file, so the order of the two calls
            // matters.
            if (raw->open_file(files[std::size_t(i)].c_str()) != LIBRAW_SUCCESS || raw->unpack_thumb() != LIBRAW_SUCCESS)
                return;
            int error = 0;
            libraw_processed_image_t* preview = raw->dcraw_make_mem_thumb(&error);
            benchmark::DoNotOptimize(preview);
            // The preview is a block of its own that LibRaw leaves to the caller to free, apart
            // from the raw object.
            LibRaw::dcraw_clear_mem(preview);
        });
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
}

// LibRaw's sample tool writing each preview to a file beside the picture.
void DngSimpleDcrawExtraction(benchmark::State& state)
{
    Processes(state, Set().Dng(), QStringLiteral("simple_dcraw"), [](const std::vector<std::string>& files) {
        QStringList a{QStringLiteral("-e")};
        for (const std::string& f : files)
            a << QString::fromStdString(f);
        return a;
    });
}

// Grids whose tiles all share one 64 x 64 tile's data (heif-enc), with as many tiles as the
// reader admits and with ten thousand: a thumbnail of each, as the import makes it (the second
// is refused before libheif parses it).
class SharedTileGrids {
public:
    SharedTileGrids()
    {
        m_dir = fs::temp_directory_path() / ("qnbench-grids-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        QImage tile(64, 64, QImage::Format_RGB32);
        tile.fill(qRgb(200, 40, 40));
        QNHeifTestFiles::Coded coded;
        std::string why;
        // The tile is encoded once and its data serves both grids. On failure the list of files
        // stays empty and the benchmark skips.
        if (!QNHeifTestFiles::Encode(tile, "heif-enc", (m_dir / "tile.heic").string(), coded, why)) {
            std::fprintf(stderr, "no grids: %s\n", why.c_str());
            return;
        }
        // Sides of 49 and 100 give 2401 and 10000 tiles, claiming pictures of 3136 and 6400 pixels
        // a side. The order sets the index that the benchmark's argument selects.
        for (const int side : {49, 100}) {
            QNHeifTestFiles::Writer w;
            std::vector<std::uint32_t> tiles;
            for (int i = 0; i < side * side; ++i)
                tiles.push_back(w.AddCoded(coded, 64, 64, {}, i == 0 ? 0 : 1));
            w.SetPrimary(w.AddGrid(side, side, side * 64, side * 64, tiles));
            const QByteArray bytes = w.Write("heic");
            const std::string path = (m_dir / ("grid" + std::to_string(side) + ".heic")).string();
            QFile f(QString::fromStdString(path));
            // A file is listed only when every byte was written, so a truncated grid is not
            // measured.
            if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
                m_files.push_back(path);
        }
    }
    ~SharedTileGrids()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const std::vector<std::string>& Files() const { return m_files; }

private:
    fs::path m_dir;
    std::vector<std::string> m_files;
};

void SharedTileGrid(benchmark::State& state)
{
    // Built at the first run, before the timed loop, and shared with the run for the other
    // argument.
    static SharedTileGrids grids;
    const std::size_t which = static_cast<std::size_t>(state.range(0));
    if (grids.Files().size() <= which) {
        state.SkipWithError("the grids could not be made (heif-enc is missing)");
        return;
    }
    const std::string& path = grids.Files()[which];
    int refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ThumbnailMaker::FromFile(path).width);
        } catch (const QNImagingException&) {
            ++refused;
        }
    }
    // A total over the iterations, not a mean: with the three registered below, a grid refused
    // each time shows 3.
    state.counters["refused"] = refused;
}

} // namespace

// 0: 2401 tiles (decoded), 1: 10000 tiles (refused).
BENCHMARK(SharedTileGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Real time is needed here and below because the work runs on other threads or processes, which
// the benchmark thread's own CPU time would miss.
BENCHMARK(HeicOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(HeicVipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(HeicWithThumbnailsOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(HeicWithThumbnailsVipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(DngOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(DngLibRawPreviewExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(DngSimpleDcrawExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // Qt's image plugins
    // Takes the benchmark flags out of the arguments, and must come before the run for a filter to
    // apply. The static picture folders are removed after main returns.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
