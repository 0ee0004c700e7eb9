// Import of a folder of camera-sized JPEGs into a fresh catalogue, as the import wizard runs
// it: 200 pictures of 12 megapixels (4000 x 3000) with Exif comments, each copied into the
// repository with its record, comment fields and thumbnail.
//
//   bench_import [--benchmark_filter=...]
//
// Reported: pictures per second, and the shares of the run spent copying, reading comments
// and headers, making thumbnails (the scaled decode) and in the database. The pictures are
// written into a temporary folder at start (a few distinct pictures, each file with its own
// Exif values) and removed at the end; every iteration imports into a new profile.

#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "core/Xerces/XercesUserFile.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/RasterImage.h"
#include "import/QNImportEngine.h"

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kWidth = 4000;
const int kHeight = 3000;
const int kDistinct = 4;
const int kPictures = 200;

QImage PhotoLike(int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-10, 10);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const double fx = 0.002 + 0.001 * seed;
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double a = std::sin(x * fx) * std::cos(y * 0.003);
            const int r = static_cast<int>(128 + 100 * a) + grain(random);
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.001 + seed)) + grain(random);
            const int b = (x * 255 / kWidth + y * 255 / kHeight) / 2 + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

void SetExif(const std::string& path, int index)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    char when[32];
    std::snprintf(when, sizeof when, "2023:%02d:%02d 10:%02d:%02d", 1 + index % 12, 1 + index % 28,
                  index % 60, (index * 7) % 60);
    exif["Exif.Photo.DateTimeOriginal"] = std::string(when);
    exif["Exif.Image.Make"] = std::string("Bench");
    exif["Exif.Image.Model"] = std::string("Bench camera ") + std::to_string(index % 3);
    exif["Exif.Image.Software"] = std::string("Bench firmware 1.0");
    exif["Exif.Photo.LightSource"] = uint16_t(1);
    image->writeMetadata();
}

// The folder of pictures, written once.
class PictureFolder {
public:
    PictureFolder()
    {
        m_dir = fs::temp_directory_path() / ("qnbench-import-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "pictures");
        std::vector<std::string> originals;
        for (int i = 0; i < kDistinct; ++i) {
            const std::string path = (m_dir / ("original" + std::to_string(i) + ".jpg")).string();
            // Quality factor 25: the settings' quality 9, a typical camera file.
            ImageFileWriter::Save(RasterImage(PhotoLike(i)), path, FileFormatCodes::Jpeg, 24, 25);
            originals.push_back(path);
        }
        for (int i = 0; i < kPictures; ++i) {
            const fs::path path = m_dir / "pictures" / ("DSC" + std::to_string(10000 + i) + ".JPG");
            fs::copy_file(originals[static_cast<std::size_t>(i % kDistinct)], path);
            SetExif(path.string(), i);
            m_paths.push_back(QString::fromStdString(path.string()));
            m_bytes += fs::file_size(path);
        }
        std::fprintf(stderr, "%d pictures of %d x %d with Exif, %.1f MB on average\n", kPictures, kWidth,
                     kHeight, m_bytes / double(kPictures) / 1e6);
    }
    ~PictureFolder()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const QStringList& Paths() const { return m_paths; }
    fs::path Dir() const { return m_dir; }

private:
    fs::path m_dir;
    QStringList m_paths;
    std::uintmax_t m_bytes = 0;
};

PictureFolder& Pictures()
{
    static PictureFolder folder;
    return folder;
}

void ResetStores()
{
    ImageManager::ResetInstance();
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

// A new profile (the shipped files, an empty catalogue, an empty repository) as the working
// folder, with the catalogue connected.
fs::path FreshProfile(int run)
{
    const fs::path profile = Pictures().Dir() / ("profile" + std::to_string(run));
    fs::create_directories(profile / "repository");
    for (const auto& e : fs::directory_iterator(fs::path(QN_SOURCE_ROOT_DIR) / "data" / "profile"))
        if (e.is_regular_file())
            fs::copy_file(e.path(), profile / e.path().filename(), fs::copy_options::overwrite_existing);
    const std::string command = "sqlite3 '" + (profile / "catalogue.db").string() + "' < '" +
                                (fs::path(QN_SOURCE_ROOT_DIR) / "data" / "catalogue.sql").string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("sqlite3 failed");
    fs::current_path(profile);
    ResetStores();
    if (!Database::Connect())
        throw std::runtime_error("cannot connect the catalogue");
    return profile;
}

void EndProfile(const fs::path& profile)
{
    ImageManager::ResetInstance();
    Database::Disconnect();
    fs::current_path(Pictures().Dir());
    ResetStores();
    std::error_code ec;
    fs::remove_all(profile, ec);
}

void ImportFolder(benchmark::State& state)
{
    const QStringList& paths = Pictures().Paths();
    QNImportEngine::Timings total;
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path profile = FreshProfile(run++);
        QNImportEngine engine;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!engine.RunFileImport(paths))
            state.SkipWithError(engine.LastFailure().toStdString().c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const QNImportEngine::Timings& t = engine.GetTimings();
        total.copy += t.copy;
        total.metadata += t.metadata;
        total.thumbnail += t.thumbnail;
        total.database += t.database;
        total.pictures += t.pictures;
        EndProfile(profile);
        state.ResumeTiming();
    }
    state.counters["pictures_per_s"] = total.pictures / seconds;
    state.counters["copy_%"] = 100 * total.copy / seconds;
    state.counters["metadata_%"] = 100 * total.metadata / seconds;
    state.counters["thumbnail_%"] = 100 * total.thumbnail / seconds;
    state.counters["database_%"] = 100 * total.database / seconds;
    state.counters["other_%"] =
        100 * (seconds - total.copy - total.metadata - total.thumbnail - total.database) / seconds;
    state.SetItemsProcessed(total.pictures);
}

} // namespace

BENCHMARK(ImportFolder)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SQLiteDatabase database;
    Pictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
