// Thumbnails of camera-sized JPEGs: the scaled decode (the decoder reduces the picture by
// 1/2, 1/4 or 1/8 while it decodes) against a full decode followed by a resize.
//
//   bench_thumbnails [--benchmark_filter=...]
//
// The pictures (12 megapixels, 4000 x 3000, photo-like content) are written into a temporary
// folder at start and removed at the end.

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ThumbnailMaker.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kWidth = 4000;
const int kHeight = 3000;
const int kPictures = 6;

// Smooth colour fields with grain, so that the files are as large as a camera's (a few MB).
QImage PhotoLike(int seed)
{
    // A fixed seed repeats the same grain on each run with the same standard library, so the
    // files, and with them the timings, stay comparable between runs.
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-10, 10);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The wave gets tighter with the seed, from 0.002 for picture 0 to 0.007 for picture 5, so the
    // pictures differ in content.
    const double fx = 0.002 + 0.001 * seed;
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double a = std::sin(x * fx) * std::cos(y * 0.003);
            const int r = static_cast<int>(128 + 100 * a) + grain(random);
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.001 + seed)) + grain(random);
            // Blue is the channel that needs the clamp below: the ramp runs from 0 in the top left
            // corner to (254 + 254) / 2 = 254 in the bottom right, and the grain can take it to
            // -10 or 264. Red stays within 18 to 238.
            const int b = (x * 255 / kWidth + y * 255 / kHeight) / 2 + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// Owns the folder and its files for the life of the process. The process id in the folder's name
// keeps two runs at the same time apart.
class PictureSet {
public:
    PictureSet()
    {
        m_dir = fs::temp_directory_path() / ("qnbench-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        for (int i = 0; i < kPictures; ++i) {
            const std::string path = (m_dir / ("photo" + std::to_string(i) + ".jpg")).string();
            // Quality factor 25: the settings' quality 9, a typical camera file.
            ImageFileWriter::Save(RasterImage(PhotoLike(i)), path, FileFormatCodes::Jpeg, 24, 25);
            m_paths.push_back(path);
            m_bytes += fs::file_size(path);
        }
        std::fprintf(stderr, "%d pictures of %d x %d, %.1f MB on average\n", kPictures, kWidth,
                     kHeight, m_bytes / double(kPictures) / 1e6);
    }
    ~PictureSet()
    {
        // The error code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Wraps round, so a benchmark can count up without end: index 6 gives photo0 again.
    const std::string& Path(size_t i) const { return m_paths[i % m_paths.size()]; }

private:
    fs::path m_dir;
    std::vector<std::string> m_paths;
    std::uintmax_t m_bytes = 0;
};

// The set is built on the first call and destroyed at normal exit. Each benchmark calls this
// before its loop, which keeps the writing of the files out of the measured time.
PictureSet& Pictures()
{
    static PictureSet set;
    return set;
}

void ScaledDecode(benchmark::State& state)
{
    PictureSet& pictures = Pictures();
    size_t i = 0;
    for (auto _ : state) {
        ThumbnailMaker::Thumbnail t = ThumbnailMaker::FromFile(pictures.Path(i++));
        benchmark::DoNotOptimize(t.bytes.GetData());
    }
    // One iteration handles one picture, so the reported rate is pictures per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("thumbnails");
}

void FullDecodeThenResize(benchmark::State& state)
{
    PictureSet& pictures = Pictures();
    size_t i = 0;
    for (auto _ : state) {
        // The full picture is also freed inside the timed iteration, so that cost counts too.
        const RasterImage full = ImageFileReader::Load(pictures.Path(i++));
        ThumbnailMaker::Thumbnail t = ThumbnailMaker::FromImage(full);
        benchmark::DoNotOptimize(t.bytes.GetData());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("thumbnails");
}

void HeaderOnly(benchmark::State& state)
{
    PictureSet& pictures = Pictures();
    size_t i = 0;
    for (auto _ : state) {
        const ImageFileInfo info = ImageFileReader::ReadInfo(pictures.Path(i++));
        benchmark::DoNotOptimize(info.bitsPerPixel);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

// At least three seconds of measuring lets these slow iterations go through the pictures several
// times.
BENCHMARK(ScaledDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(FullDecodeThenResize)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(HeaderOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
