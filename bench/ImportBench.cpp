// Import of a folder of camera-sized JPEGs into a fresh catalogue, as the import wizard runs
// it: 200 pictures of 12 megapixels (4000 x 3000) with Exif comments, each copied into the
// repository with its record, comment fields and thumbnail; then one import of 2,000 such
// pictures (the 200 files listed ten times over, through hard links) on every core, for the
// resident memory of a long run.
//
//   bench_import [THREADS...] [--benchmark_filter=...]
//
// THREADS: the worker counts to measure (default: 1 and the machine's cores), each with the
// catalogue's own durability (synchronous:normal, write-ahead mode as the program runs it) and
// without any (synchronous:off). Reported:
// pictures per second; per picture the milliseconds spent copying, reading comments and
// headers, making thumbnails (the scaled decode; these three summed over the workers) and in
// the database (on the calling thread); the peak resident memory during the runs; the time of
// the start-up clean-up on the catalogue of the long run; and, as the
// machine's ceiling at the moment, the rate of the thumbnail decodes alone on as many threads
// (DecodeOnly). The
// pictures are written into a temporary folder at start (a few distinct pictures, each file
// with its own Exif values) and removed at the end; every iteration imports into a new
// profile.
//
// ImportIntoTray imports 5,000 smaller pictures (1600 x 1200) on every core twice: into the
// catalogue only, and with the main window up in Check mode, whose image tray takes each
// imported picture as the import wizard's run delivers it. Reported as above, plus
// tray_pictures (the tray's entries at the end, 0 without a window).
//
// ImportEditorBloat imports 63 of the camera-sized pictures, the last with 7.3 MB of its
// editor's extended XMP (a document's ancestors and history, some 126,000 items), beside
// DecodeOnly of the same set: the import's seconds over the decode's say what the pipeline
// adds to the bare decode of such a set.
//
// ImportBesideDjpeg imports the same 63 pictures on as many workers as the machine has cores
// (or the most THREADS given) beside the bare decode of every file by djpeg -scale 1/8, as many
// at a time, and the program's thumbnails alone on as many threads (DecodeOnly), taking turns
// in one run, twice: the best of two of each, the import's ratio to djpeg (goal 1.25), the
// processor seconds of a round of each and the load average when the run began. Skipped without djpeg (libjpeg-turbo-progs).
//
// ImportLog imports 2,000 of the smaller pictures on every core, the catalogue's log folded by
// the program's fold thread (folds:thread) and, for comparison, by SQLite in the commits
// (folds:sqlite): log_peak_MB is the largest size its file took during the run (every import
// reports it).
//
// ImportCreators imports one small picture of 3,000 creators (an XMP list), every other one
// already an author, into a catalogue of 100,000 authors: the creators find their authors
// while the picture is written, on the window thread. Reported as above (seconds of the run).

#include "core/Image.h"
#include "core/ImageManager.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "model/records/Author.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"
#include "controls/QNAppFonts.h"
#include "controls/QNArtwork.h"
#include "system/QNPrompt.h"
#include "frame/QNMainFrame.h"
#include "system/QNMainWindow.h"
#include "tray/QNImageTray.h"

#include "LogSizeSampler.h"

#include <QApplication>
#include <QImage>
#include <memory>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kWidth = 4000;
const int kHeight = 3000;
const int kDistinct = 4;
const int kPictures = 200;
const int kLongRunCopies = 10;
const int kTrayWidth = 1600;
const int kTrayHeight = 1200;
const int kTrayPictures = 5000;
const int kBloatSet = 63;

// Samples the resident memory of the process while it lives; the peak in MB.
class RssSampler {
public:
    RssSampler() : m_thread([this] { Run(); }) {}
    ~RssSampler()
    {
        m_done = true;
        m_thread.join();
    }
    double PeakMB() const { return m_peakKB / 1024.0; }

    static long CurrentKB()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }

private:
    void Run()
    {
        while (!m_done) {
            m_peakKB = std::max(m_peakKB.load(), CurrentKB());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::atomic<bool> m_done{false};
    std::atomic<long> m_peakKB{0};
    std::thread m_thread;
};

QImage PhotoLike(int seed, int width = kWidth, int height = kHeight)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-10, 10);
    QImage image(width, height, QImage::Format_RGB32);
    const double fx = (0.002 + 0.001 * seed) * kWidth / width;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::sin(x * fx) * std::cos(y * 0.003);
            const int r = static_cast<int>(128 + 100 * a) + grain(random);
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.001 + seed)) + grain(random);
            const int b = (x * 255 / width + y * 255 / height) / 2 + grain(random);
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
    // The pictures listed copies times over (hard links: no more disk).
    QStringList LongList(int copies)
    {
        QStringList paths;
        for (int c = 0; c < copies; ++c) {
            const fs::path folder = m_dir / ("long" + std::to_string(c));
            if (!fs::exists(folder)) {
                fs::create_directories(folder);
                for (const QString& p : m_paths) {
                    const fs::path from(p.toStdString());
                    fs::create_hard_link(from, folder / from.filename());
                }
            }
            for (const QString& p : m_paths)
                paths.push_back(QString::fromStdString((folder / fs::path(p.toStdString()).filename()).string()));
        }
        return paths;
    }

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

// kTrayPictures pictures of kTrayWidth x kTrayHeight: a few distinct files with Exif, listed
// through hard links in folders of 500, written once beside the camera-sized ones.
QStringList TrayPictures()
{
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    const fs::path dir = Pictures().Dir() / "tray";
    fs::create_directories(dir);
    constexpr int distinct = 8;
    std::vector<fs::path> originals;
    for (int i = 0; i < distinct; ++i) {
        const fs::path path = dir / ("original" + std::to_string(i) + ".jpg");
        ImageFileWriter::Save(RasterImage(PhotoLike(i, kTrayWidth, kTrayHeight)), path.string(),
                              FileFormatCodes::Jpeg, 24, 25);
        SetExif(path.string(), i);
        originals.push_back(path);
    }
    for (int i = 0; i < kTrayPictures; ++i) {
        const fs::path folder = dir / ("folder" + std::to_string(i / 500));
        fs::create_directories(folder);
        const fs::path path = folder / ("IMG" + std::to_string(10000 + i) + ".JPG");
        fs::create_hard_link(originals[static_cast<std::size_t>(i % distinct)], path);
        paths.push_back(QString::fromStdString(path.string()));
    }
    return paths;
}

// A JPEG that a document editor saved many times: its extended XMP (APP1 parts of up to
// 65,000 bytes, named by the main packet's GUID) holds about that many bytes of the document's
// ancestors and history, with a title among them.
void AddEditorBloat(const fs::path& path, std::size_t bytes)
{
    std::string extension = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                            "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
                            "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
                            "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>"
                            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Edited</rdf:li></rdf:Alt></dc:title>"
                            "<photoshop:DocumentAncestors><rdf:Bag>";
    for (int i = 0; extension.size() < bytes * 3 / 4; ++i)
        extension += "<rdf:li>xmp.did:" + std::to_string(10000000 + i) + "a1b2c3d4e5f6</rdf:li>";
    extension += "</rdf:Bag></photoshop:DocumentAncestors><xmpMM:History><rdf:Seq>";
    for (int i = 0; extension.size() < bytes; ++i)
        extension += "<rdf:li stEvt:action='saved' stEvt:instanceID='xmp.iid:" + std::to_string(i) +
                     "' stEvt:when='2023-01-01T10:00:00'/>";
    extension += "</rdf:Seq></xmpMM:History></rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::string main = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                             "xmlns:xmpNote='http://ns.adobe.com/xmp/note/' xmpNote:HasExtendedXMP='" + guid +
                             "'/></rdf:RDF></x:xmpmeta>";
    auto segment = [](const std::string& body) {
        const std::size_t length = body.size() + 2;
        return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    };
    auto big = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string segments = segment(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + main);
    for (std::size_t at = 0; at < extension.size(); at += 65000)
        segments += segment(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid + big(extension.size()) +
                            big(at) + extension.substr(at, 65000));
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    file.insert(2, segments);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), std::streamsize(file.size()));
}

// kBloatSet camera-sized pictures, the last one a JPEG with 7.3 MB of its editor's extended
// XMP: the set the import must take within a little of its bare decode.
QStringList BloatSet()
{
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    const fs::path dir = Pictures().Dir() / "bloat";
    fs::create_directories(dir);
    for (int i = 0; i < kBloatSet; ++i) {
        const fs::path from(Pictures().Paths()[i].toStdString());
        const fs::path path = dir / from.filename();
        fs::copy_file(from, path);
        if (i == kBloatSet - 1)
            AddEditorBloat(path, std::size_t(7.3e6));
        paths.push_back(QString::fromStdString(path.string()));
    }
    return paths;
}

// Whether the catalogue runs without waiting for the disk (synchronous = OFF) instead of the
// program's own setting (NORMAL in write-ahead mode).
bool g_synchronousOff = false;
// The catalogue's log folded by SQLite in the commits, as without the program's fold thread.
bool g_sqliteFolds = false;

void ResetStores()
{
    ImageManager::ResetInstance();
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

const int kCreators = 3000;
const int kAddressBook = 100000;

// The picture of kCreators creators, written once.
QStringList CreatorsPicture()
{
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    const fs::path path = Pictures().Dir() / "creators.png";
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    if (!picture.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write the creators' picture");
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                         "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:creator><rdf:Seq>";
    for (int i = 0; i < kCreators; ++i)
        packet += "<rdf:li>Creator " + std::to_string(i) + "</rdf:li>";
    image->setXmpPacket(packet + "</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>");
    image->writeXmpFromPacket(true);
    image->writeMetadata();
    paths << QString::fromStdString(path.string());
    return paths;
}

// The address book of kAddressBook authors, every other creator of the picture among them.
void AddAddressBook()
{
    ImageManager& manager = ImageManager::Instance();
    DatabaseTransaction transaction;
    for (int i = 0; i < kAddressBook; ++i) {
        Author author;
        author.SetName(i < kCreators / 2 ? "Creator " + std::to_string(2 * i) : "Author " + std::to_string(i));
        manager.InsertAuthor(author);
    }
    transaction.Commit();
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
    // For the cost of durability: the program's setting against none at all.
    if (g_synchronousOff)
        SQLiteStatement::RunText(QN_SQL_SITE(16), "PRAGMA synchronous = OFF");
    if (g_sqliteFolds)
        QNBench::LogSizeSampler::UseSQLiteFolds();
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

// withTray: the main window in Check mode is up while the run goes (its tray takes the
// pictures); it is made before the clock starts and closed after it stopped.
// prepare: run on the new catalogue before the clock starts.
void Import(benchmark::State& state, const QStringList& paths, int threads, bool timeCleanUp = false,
            bool withTray = false, void (*prepare)() = nullptr)
{
    int trayPictures = 0;
    QNImportEngine::Timings total;
    double seconds = 0;
    double cleanUp = 0;
    double logPeak = 0;
    int run = 0;
    RssSampler rss;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path profile = FreshProfile(run++);
        if (prepare)
            prepare();
        QNAppFonts fonts;
        std::unique_ptr<QNMainFrame> frame;
        if (withTray) {
            fonts.Create();
            QNAppFonts::Install(&fonts);
            frame = std::make_unique<QNMainFrame>();
            QNMainWindow::Set(frame.get());
            frame->setGeometry(0, 0, 1280, 960);
            frame->show();
            frame->SetMode(2);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            if (!QNImageTray::Instance())
                state.SkipWithError("the Check view has no tray");
        }
        QNImportEngine engine(frame.get());
        engine.SetWorkerCount(threads);
        QNBench::LogSizeSampler log((profile / "catalogue.db").string());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!engine.RunFileImport(paths))
            state.SkipWithError(engine.LastFailure().toStdString().c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        logPeak = std::max(logPeak, log.LargestMB());
        const QNImportEngine::Timings& t = engine.GetTimings();
        total.copy += t.copy;
        total.metadata += t.metadata;
        total.thumbnail += t.thumbnail;
        total.database += t.database;
        total.pictures += t.pictures;
        if (frame) {
            trayPictures = QNImageTray::Instance() ? QNImageTray::Instance()->GetTotalCount() : -1;
            QNMainWindow::Set(nullptr);
            frame.reset();
            QNAppFonts::Install(nullptr);
        }
        if (timeCleanUp) {
            // What the start-up clean-up costs on a catalogue of that many new pictures.
            const auto begin = std::chrono::steady_clock::now();
            ImportRecovery::Run();
            cleanUp += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        EndProfile(profile);
        state.ResumeTiming();
    }
    const double pictures = std::max(1, total.pictures);
    state.counters["threads"] = threads;
    state.counters["pictures_per_s"] = total.pictures / seconds;
    state.counters["copy_ms"] = 1000 * total.copy / pictures;
    state.counters["metadata_ms"] = 1000 * total.metadata / pictures;
    state.counters["thumbnail_ms"] = 1000 * total.thumbnail / pictures;
    state.counters["database_ms"] = 1000 * total.database / pictures;
    state.counters["peak_rss_MB"] = rss.PeakMB();
    state.counters["log_peak_MB"] = logPeak;
    if (timeCleanUp)
        state.counters["startup_cleanup_ms"] = 1000 * cleanUp / state.iterations();
    state.counters["seconds"] = seconds / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["tray_pictures"] = trayPictures;
    state.SetItemsProcessed(total.pictures);
}

// The thumbnails of the files made on that many threads, nothing else.
void DecodeAll(const QStringList& paths, int threads)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++)
                benchmark::DoNotOptimize(ThumbnailMaker::FromFile(paths[i].toStdString()));
        });
    for (std::thread& t : pool)
        t.join();
}

// The ceiling of the machine at the moment: the thumbnail decodes alone, on that many threads
// (no copies, comments or catalogue). The import's rate divided by this one says how much of
// the machine the pipeline turns into imported pictures.
void DecodeOnly(benchmark::State& state, const QStringList& paths, int threads)
{
    int decoded = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DecodeAll(paths, threads);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decoded += static_cast<int>(paths.size());
    }
    state.counters["threads"] = threads;
    state.counters["pictures_per_s"] = decoded / seconds;
}

// Processor seconds (user and system) of the process's own threads or of its ended children.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds of djpeg -scale 1/8 of every file, that many processes at a time.
double Djpeg(const QStringList& paths, int processes)
{
    const fs::path list = Pictures().Dir() / "djpeg-list";
    {
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        for (const QString& p : paths)
            out << p.toStdString() << '\0';
    }
    const std::string command = "xargs -0 -a '" + list.string() + "' -P " + std::to_string(processes) +
                                " -n 1 djpeg -scale 1/8 -outfile /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("djpeg failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The answer to the duplicate question of a set that repeats its files: each is imported again.
QMessageBox::StandardButton ImportAgain(const QNPrompt::Request& request)
{
    return request.buttons.testFlag(QMessageBox::YesToAll) ? QMessageBox::YesToAll : QMessageBox::Ok;
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void ImportBesideDjpeg(benchmark::State& state, const QStringList& paths, int threads)
{
    if (std::system("command -v djpeg > /dev/null") != 0) {
        state.SkipWithError("no djpeg");
        return;
    }
    const double load = LoadAverage();
    double bestDjpeg = 1e9;
    double bestImport = 1e9;
    double bestDecode = 1e9;
    double djpegCpu = 0;
    double importCpu = 0;
    double decodeCpu = 0;
    int run = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            const double decodeBefore = CpuSeconds(RUSAGE_SELF);
            const auto decodeStart = std::chrono::steady_clock::now();
            DecodeAll(paths, threads);
            bestDecode = std::min(bestDecode,
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - decodeStart).count());
            decodeCpu += CpuSeconds(RUSAGE_SELF) - decodeBefore;
            const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
            bestDjpeg = std::min(bestDjpeg, Djpeg(paths, threads));
            djpegCpu += CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
            const fs::path profile = FreshProfile(1000 + run++);
            QNImportEngine engine(nullptr);
            engine.SetWorkerCount(threads);
            const double selfBefore = CpuSeconds(RUSAGE_SELF);
            const auto start = std::chrono::steady_clock::now();
            if (!engine.RunFileImport(paths))
                state.SkipWithError(engine.LastFailure().toStdString().c_str());
            bestImport = std::min(bestImport,
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            importCpu += CpuSeconds(RUSAGE_SELF) - selfBefore;
            EndProfile(profile);
        }
    }
    // Processor seconds a round, for what each side costs whatever else the machine runs.
    state.counters["djpeg_cpu_s"] = djpegCpu / 2;
    state.counters["import_cpu_s"] = importCpu / 2;
    state.counters["thumbnails_s"] = bestDecode;
    state.counters["thumbnails_cpu_s"] = decodeCpu / 2;
    state.counters["threads"] = threads;
    state.counters["djpeg_s"] = bestDjpeg;
    state.counters["import_s"] = bestImport;
    state.counters["ratio"] = bestImport / bestDjpeg;
    state.counters["load_at_start"] = load;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QNArtwork::Register();
    SQLiteDatabase database;
    // As the program runs its catalogue.
    SQLiteDatabase::SetWriteAheadLog(true);
    // Leading numbers are worker counts; the rest goes to the benchmark library.
    std::vector<int> threads;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (end && *end == '\0' && n > 0)
            threads.push_back(static_cast<int>(n));
        else
            rest.push_back(argv[i]);
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (threads.empty())
        threads = cores == 1 ? std::vector<int>{1} : std::vector<int>{1, cores};
    Pictures();
    for (int n : threads)
        for (const bool off : {false, true})
            benchmark::RegisterBenchmark(("ImportFolder/threads:" + std::to_string(n) +
                                          (off ? "/synchronous:off" : "/synchronous:normal")).c_str(),
                                         [n, off](benchmark::State& state) {
                                             g_synchronousOff = off;
                                             Import(state, Pictures().Paths(), n);
                                             g_synchronousOff = false;
                                         })
                ->Unit(benchmark::kSecond)
                ->Iterations(3)
                ->UseRealTime();
    for (int n : threads) {
        benchmark::RegisterBenchmark(("ImportEditorBloat/pictures:" + std::to_string(kBloatSet) + "/threads:" +
                                      std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { Import(state, BloatSet(), n); })
            ->Unit(benchmark::kSecond)
            ->Iterations(3)
            ->UseRealTime();
        // The same set without the editor's XMP.
        benchmark::RegisterBenchmark(("ImportEditorBloat/pictures:" + std::to_string(kBloatSet) + "/threads:" +
                                      std::to_string(n) + "/plain").c_str(),
                                     [n](benchmark::State& state) {
                                         Import(state, Pictures().Paths().mid(0, kBloatSet), n);
                                     })
            ->Unit(benchmark::kSecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("DecodeOnly/editor_bloat/threads:" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { DecodeOnly(state, BloatSet(), n); })
            ->Unit(benchmark::kSecond)
            ->Iterations(3)
            ->UseRealTime();
    }
    for (int n : threads)
        benchmark::RegisterBenchmark(("DecodeOnly/threads:" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { DecodeOnly(state, Pictures().Paths(), n); })
            ->Unit(benchmark::kSecond)
            ->Iterations(3)
            ->UseRealTime();
    const int most = *std::max_element(threads.begin(), threads.end());
    benchmark::RegisterBenchmark(("ImportBesideDjpeg/pictures:" + std::to_string(kBloatSet) + "/threads:" +
                                  std::to_string(most)).c_str(),
                                 [most](benchmark::State& state) { ImportBesideDjpeg(state, BloatSet(), most); })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    const QStringList longList = Pictures().LongList(kLongRunCopies);
    benchmark::RegisterBenchmark(("ImportLongRun/pictures:" + std::to_string(longList.size()) +
                                  "/threads:" + std::to_string(most)).c_str(),
                                 [&longList, most](benchmark::State& state) {
                                     // The same files again and again: each is imported again.
                                     const QNPrompt::ScopedHandler imports(ImportAgain);
                                     Import(state, longList, most, true);
                                 })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    for (const bool tray : {false, true})
        benchmark::RegisterBenchmark(("ImportIntoTray/pictures:" + std::to_string(kTrayPictures) +
                                      "/threads:" + std::to_string(most) + (tray ? "/tray" : "/no_tray")).c_str(),
                                     [most, tray](benchmark::State& state) {
                                         Import(state, TrayPictures(), most, false, tray);
                                     })
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    // The log's largest size during an import of 2,000 small pictures, folded by the program's
    // fold thread and by SQLite in the commits.
    for (const bool sqliteFolds : {false, true})
        benchmark::RegisterBenchmark(("ImportLog/pictures:2000/threads:" + std::to_string(most) +
                                      (sqliteFolds ? "/folds:sqlite" : "/folds:thread")).c_str(),
                                     [most, sqliteFolds](benchmark::State& state) {
                                         // The set repeats a few files: each is imported again.
                                         const QNPrompt::ScopedHandler imports(ImportAgain);
                                         g_sqliteFolds = sqliteFolds;
                                         Import(state, TrayPictures().mid(0, 2000), most);
                                         g_sqliteFolds = false;
                                     })
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::RegisterBenchmark(("ImportCreators/creators:" + std::to_string(kCreators) +
                                  "/authors:" + std::to_string(kAddressBook)).c_str(),
                                 [](benchmark::State& state) {
                                     Import(state, CreatorsPicture(), 1, false, false, &AddAddressBook);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
