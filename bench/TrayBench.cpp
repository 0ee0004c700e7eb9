// Loading the image tray from a catalogue of 10,000 accepted pictures with stored thumbnails,
// as Check and Browse mode do: the loader thread fetches ten pictures at a time, decodes their
// thumbnails and posts a repaint after each batch.
//
//   bench_tray [--pictures=N] [--benchmark_filter=...]      (N defaults to 10,000)
//
// Reported per run (the mean over the iterations):
//   first_screen_ms  start of the loader until a repaint has painted a full first screen of
//                    cells (a 1200 x 800 tray: 10 columns, 7 rows);
//   all_loaded_ms    until the last repaint, with every picture in the tray;
//   rss_MB           the resident memory of the process after loading (rss_before_MB: before
//                    the first run, with the catalogue made and no picture loaded);
//   ui_gap_ms        the longest the window's thread went without running its event loop
//                    (a 5 ms timer measures it): decoding stays on the loader's thread.
// ScrollTray then drags through the loaded tray (see there).
// The catalogue is made once at start in a temporary folder and removed at the end; the image
// manager is built afresh for every run, so that every run reads the pictures from the file.

#include "model/values/ByteBuffer.h"
#include "core/ImageManager.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"
#include "tray/QNImageTray.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int kPictures = 10000;
const int kDistinct = 16;
const int kTrayWidth = 1200;
const int kTrayHeight = 800;

// A picture with some structure, so that its thumbnail has the size of a real one.
QImage PhotoLike(int seed)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = static_cast<int>(128 + 100 * std::sin(x * 0.03 + seed) * std::cos(y * 0.02));
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.01 + seed * 0.5));
            const int b = (x + y + seed * 20) % 256;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void ResetStores()
{
    ImageManager::ResetInstance();
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

// The profile with its catalogue of pictures and thumbnails, made once.
class Catalogue {
public:
    Catalogue()
    {
        m_dir = fs::temp_directory_path() / ("qnbench-tray-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "repository");
        for (const auto& e : fs::directory_iterator(fs::path(QN_SOURCE_ROOT_DIR) / "data" / "profile"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), m_dir / e.path().filename(), fs::copy_options::overwrite_existing);
        const std::string db = (m_dir / "catalogue.db").string();
        const std::string schema = (fs::path(QN_SOURCE_ROOT_DIR) / "data" / "catalogue.sql").string();
        const fs::path rows = m_dir / "rows.sql";
        std::ofstream(rows) << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                            << kPictures
                            << ") INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, width, height) "
                               "SELECT i, 1, 1, 20030101 + i % 28, 400, 300 FROM n;\n";
        const std::string command =
            "sqlite3 '" + db + "' < '" + schema + "' && sqlite3 '" + db + "' < '" + rows.string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("sqlite3 failed");
        fs::current_path(m_dir);
        ResetStores();
        if (!Database::Connect())
            throw std::runtime_error("cannot connect the catalogue");
        std::vector<ByteBuffer> thumbnails;
        for (int i = 0; i < kDistinct; ++i)
            thumbnails.push_back(ThumbnailMaker::FromImage(RasterImage(PhotoLike(i))).bytes);
        for (long id = 1; id <= kPictures; ++id)
            ImageManager::Instance().StoreThumbnail(thumbnails[static_cast<size_t>(id % kDistinct)], id);
        std::fprintf(stderr, "%d pictures with thumbnails of about %d bytes\n", kPictures,
                     thumbnails[0].GetSize());
    }
    ~Catalogue()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        ResetStores();
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(m_dir, ec);
    }

private:
    fs::path m_dir;
};

// Made in main, after the database object and before the benchmarks run.
Catalogue* g_catalogue = nullptr;

void LoadTray(benchmark::State& state)
{
    if (!g_catalogue) {
        state.SkipWithError("no catalogue");
        return;
    }
    double firstScreen = 0;
    double allLoaded = 0;
    double rss = 0;
    const double rssBefore = ResidentMegabytes();
    double gap = 0;
    int runs = 0;
    for (auto _ : state) {
        ImageManager::ResetInstance();
        auto tray = std::make_unique<QNImageTray>();
        tray->SetMode(5);
        tray->resize(kTrayWidth, kTrayHeight);
        tray->show();
        QCoreApplication::processEvents();
        const int firstCells = (tray->ClientWidth() / QNImageTray::CellWidth) *
                               ((tray->ClientHeight() + QNImageTray::CellHeight - 1) / QNImageTray::CellHeight);

        QElapsedTimer clock;
        double first = -1;
        bool allIn = false;
        QObject::connect(tray.get(), &QNImageTray::TrayRepainted, [&](int visible) {
            if (first < 0 && visible >= firstCells)
                first = clock.nsecsElapsed() / 1e6;
            allIn = allIn || visible >= kPictures;
        });
        double longest = 0;
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - lastTick) / 1e6);
            lastTick = now;
        });

        clock.start();
        ticker.start();
        tray->StartThumbnailLoader(1);
        auto done = [&] { return allIn && !QNImageTray::IsLoaderRunning(); };
        while (!done() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double all = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        if (!done() || tray->GetVisibleCount() != kPictures) {
            state.SkipWithError("the tray did not load every picture");
            break;
        }
        state.PauseTiming();
        firstScreen += first;
        allLoaded += all;
        rss += ResidentMegabytes();
        gap += longest;
        ++runs;
        tray.reset();
        state.ResumeTiming();
    }
    if (runs > 0) {
        state.counters["first_screen_ms"] = firstScreen / runs;
        state.counters["all_loaded_ms"] = allLoaded / runs;
        state.counters["rss_MB"] = rss / runs;
        state.counters["rss_before_MB"] = rssBefore;
        state.counters["ui_gap_ms"] = gap / runs;
    }
}

// Drags the scroll thumb of a full tray from the top to the bottom and back in 400 steps, one
// every 10 ms, as a user would: the window's thread must never stall (the thumbnails of each
// new screen are decoded on the worker), and the decoded thumbnails stay within the cache's cap
// whatever has been scrolled past.
//   scroll_gap_ms   the longest the window's thread went without running its event loop
//   cache_peak_MB   the most the thumbnail cache held at any step (its cap: cache_cap_MB)
//   rss_MB          the resident memory after the scroll
void ScrollTray(benchmark::State& state)
{
    if (!g_catalogue) {
        state.SkipWithError("no catalogue");
        return;
    }
    double gap = 0;
    double peak = 0;
    double rss = 0;
    double cap = 0;
    for (auto _ : state) {
        ImageManager::ResetInstance();
        auto tray = std::make_unique<QNImageTray>();
        tray->SetMode(5);
        tray->resize(kTrayWidth, kTrayHeight);
        tray->show();
        QCoreApplication::processEvents();
        tray->StartThumbnailLoader(1);
        QElapsedTimer clock;
        clock.start();
        while ((QNImageTray::IsLoaderRunning() || tray->GetVisibleCount() < kPictures) && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        const int steps = 200;
        int step = 0;
        double longest = 0;
        double most = 0;
        qint64 lastTick = clock.nsecsElapsed();
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - lastTick) / 1e6);
            lastTick = now;
        });
        QTimer mover;
        mover.setInterval(10);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            const int range = std::max(0, tray->ContentHeight() - tray->ClientHeight());
            const int at = step <= steps ? step : 2 * steps - step;
            tray->VScroll(QNImageTray::ThumbTrack, static_cast<int>(static_cast<long long>(range) * at / steps));
            most = std::max(most, tray->Thumbnails().Bytes() / 1048576.0);
            ++step;
        });
        lastTick = clock.nsecsElapsed();
        ticker.start();
        mover.start();
        while (step <= 2 * steps)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        mover.stop();
        ticker.stop();
        gap = std::max(gap, longest);
        peak = std::max(peak, most);
        cap = tray->Thumbnails().Capacity() / 1048576.0;
        rss = ResidentMegabytes();
        tray.reset();
    }
    state.counters["scroll_gap_ms"] = gap;
    state.counters["cache_peak_MB"] = peak;
    state.counters["cache_cap_MB"] = cap;
    state.counters["rss_MB"] = rss;
}

} // namespace

BENCHMARK(LoadTray)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ScrollTray)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // --pictures=N sets the size of the catalogue; the rest goes to the benchmark library.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            kPictures = std::max(1, std::atoi(argv[i] + 11));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    QApplication app(argc, argv);
    SQLiteDatabase database;
    benchmark::Initialize(&argc, argv);
    Catalogue catalogue;
    g_catalogue = &catalogue;
    benchmark::RunSpecifiedBenchmarks();
    g_catalogue = nullptr;
    benchmark::Shutdown();
    return 0;
}
