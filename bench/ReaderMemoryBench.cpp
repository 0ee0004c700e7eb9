// Peak memory of the import's workers over small files whose headers claim large pictures
// (the kinds that once took gigabytes each): eight of them prepared at once on eight workers,
// as the import prepares a picture it copies (header, comments, thumbnail decode). Reported:
// the peak resident memory of the process during the run (VmHWM after a reset), the most the
// process's decode budget held at once, its limit, and how many of the pictures were refused.
// Goal: the peak stays under the limit. A second run imports the outside review's files
// (conversions, text chunks, GIF, JPEG scans) at once, a third those of its second round
// (scans hidden or many, embedded JPEGs, keyword floods, large XMP), a fourth the decodes of its
// third (previews and metafile bitmaps that hide their scans, metafile PNGs of inflating text,
// a metafile's large JPEG, a 16-bit colour PNG with a transparent colour). Then six TIFFs of
// 31 MB of document-ancestor XMP on eight workers, and every round's files (those above and
// the six) in one import on eight workers taking them in turn: goal 1.15 GB for the process,
// which needs what workers free given back, not kept in each thread's allocation arena.
//
//   bench_reader_memory [--benchmark_filter=...]
//
// QN_BENCH_BUDGET_MB sets another decode budget (a large one shows what the workers take when
// nothing holds them back).

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImagingThreads.h"
#include "import/ImportItem.h"
#include "import/ImportPreparation.h"
#include "picture/DecodeBudget.h"

#include "../tests/imaging/LibraryFormatFiles.h"
#include "../tests/imaging/MetafileWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Put32(std::string& s, std::size_t at, std::uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
}

std::string Chunk(const std::string& type, const std::string& data)
{
    std::string out(4, '\0');
    Put32(out, 0, static_cast<std::uint32_t>(data.size()), true);
    const std::string body = type + data;
    std::string crc(4, '\0');
    Put32(crc, 0,
          static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))),
          true);
    return out + body + crc;
}

std::string Png(int width, int height, int depth, int colourType)
{
    std::string ihdr(13, '\0');
    Put32(ihdr, 0, static_cast<std::uint32_t>(width), true);
    Put32(ihdr, 4, static_cast<std::uint32_t>(height), true);
    ihdr[8] = static_cast<char>(depth);
    ihdr[9] = static_cast<char>(colourType);
    const std::string zeros(65536, '\0');
    uLongf packed = compressBound(static_cast<uLong>(zeros.size()));
    std::string idat(packed, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &packed, reinterpret_cast<const Bytef*>(zeros.data()),
             static_cast<uLong>(zeros.size()));
    idat.resize(packed);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

std::string ProgressiveJpeg(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(QImage(16, 16, QImage::Format_RGB32));
    std::string s = bytes.toStdString();
    const std::size_t sof = s.find("\xFF\xC2");
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height & 0xFF);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width & 0xFF);
    return s;
}

std::string RleBmp(int width, int height)
{
    std::string s(54 + 1024 + 2, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, static_cast<std::uint32_t>(s.size()), false);
    Put32(s, 10, 54 + 1024, false);
    Put32(s, 14, 40, false);
    Put32(s, 18, static_cast<std::uint32_t>(width), false);
    Put32(s, 22, static_cast<std::uint32_t>(height), false);
    s[26] = 1;
    s[28] = 8;
    Put32(s, 30, 1, false);
    s[s.size() - 1] = 1; // end of bitmap
    return s;
}

void DeflateTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<char> strip(static_cast<std::size_t>(width) * 64, 0);
    TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
}

// A grey picture of zeros, deflate coded in strips of 64 rows.
void GreyTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<char> row(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    TIFFClose(tiff);
}

// A 1-bit page of white, Group 4 fax coded: a few kilobytes for any size.
void FaxTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<char> strip(static_cast<std::size_t>((width + 7) / 8) * height, 0);
    TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
}

// A small grey PNG with text chunks before its pixels.
std::string PngWithText(const std::string& chunks)
{
    const std::string plain = Png(64, 64, 8, 0);
    const std::size_t idat = plain.find("IDAT") - 4;
    return plain.substr(0, idat) + chunks + plain.substr(idat);
}

std::string Deflated(const std::string& text)
{
    uLongf packed = compressBound(static_cast<uLong>(text.size()));
    std::string out(packed, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &packed, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 1);
    out.resize(packed);
    return out;
}

std::string Gif(int width, int height)
{
    std::string s("GIF89a", 6);
    auto put16 = [&s](int v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    put16(width);
    put16(height);
    s += std::string("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
    s += '\x2C';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    s += '\0';
    s += std::string("\x02\x02\x4C\x01\x00\x3B", 6);
    return s;
}

// A progressive JPEG whose last scan is repeated.
std::string ManyScans(int repeats)
{
    std::string s = ProgressiveJpeg(64, 64);
    const std::size_t last = s.rfind("\xFF\xDA");
    const std::size_t end = s.rfind("\xFF\xD9");
    const std::string scan = s.substr(last, end - last);
    std::string out = s.substr(0, end);
    for (int i = 0; i < repeats; ++i)
        out += scan;
    return out + "\xFF\xD9";
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A file to prepare, and whether the import converts it to PNG (the default profile converts
// BMP and TIFF) or copies it.
struct File {
    fs::path path;
    bool convert = false;
};

// Eight small files that claim large pictures, copied.
std::vector<File> ClaimingFiles(const fs::path& dir)
{
    std::vector<File> files = {{dir / "a.jpg"}, {dir / "b.jpg"}, {dir / "c.png"}, {dir / "d.png"},
                               {dir / "e.bmp"}, {dir / "f.tif"}, {dir / "g.png"}, {dir / "h.bmp"}};
    Write(files[0].path, ProgressiveJpeg(12000, 12000));
    Write(files[1].path, ProgressiveJpeg(16000, 16000));
    Write(files[2].path, Png(12000, 12000, 8, 0));
    Write(files[3].path, Png(8000, 8000, 16, 6));
    Write(files[4].path, RleBmp(12000, 12000));
    DeflateTiff(files[5].path.string(), 12000, 12000);
    Write(files[6].path, Png(16000, 16000, 8, 3));
    Write(files[7].path, RleBmp(16000, 16000));
    return files;
}

// The files of the outside review, imported as the default profile imports them (BMP and
// TIFF converted to PNG, the others copied): a run-length BMP of 16000 x 16000, three grey
// deflate TIFFs of 16000 x 16000, a fax TIFF of 14000 x 18000, a PNG with a 100 MB XMP packet,
// one of 500 compressed text chunks, a GIF of 16000 x 16000, a progressive JPEG of 30,000 scans.
std::vector<File> ReviewFiles(const fs::path& dir)
{
    std::vector<File> files = {{dir / "a.bmp", true}, {dir / "b.tif", true}, {dir / "c.tif", true},
                               {dir / "d.tif", true}, {dir / "e.tif", true}, {dir / "f.png", false},
                               {dir / "g.png", false}, {dir / "h.gif", false}, {dir / "i.jpg", false}};
    Write(files[0].path, RleBmp(16000, 16000));
    for (int i = 1; i <= 3; ++i)
        GreyTiff(files[std::size_t(i)].path.string(), 16000, 16000);
    FaxTiff(files[4].path.string(), 14000, 18000);
    const std::string xmpKey("XML:com.adobe.xmp\0\0\0\0\0", 22);
    Write(files[5].path, PngWithText(Chunk("iTXt", xmpKey + "<?xpacket begin=''?>" + std::string(100 << 20, ' '))));
    const std::string bomb = Chunk("zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(4 << 20, ' ')));
    std::string bombs;
    for (int i = 0; i < 500; ++i)
        bombs += bomb;
    Write(files[6].path, PngWithText(bombs));
    Write(files[7].path, Gif(16000, 16000));
    Write(files[8].path, ManyScans(30000));
    return files;
}

// A progressive JPEG of 16 x 16 (grey or colour) claiming the size, its last scan given
// extra times more and, when hidden, a comment holding an end of image after its first scan.
std::string Scans(int width, int height, bool grey, int extraScans, bool hidden)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(QImage(16, 16, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32));
    std::string s = bytes.toStdString();
    const std::size_t sof = s.find("\xFF\xC2");
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height & 0xFF);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width & 0xFF);
    for (int c = 0; c < static_cast<unsigned char>(s[sof + 9]); ++c)
        s[sof + 10 + 3 * c + 1] = '\x11';
    const std::size_t end = s.rfind("\xFF\xD9");
    const std::size_t last = s.rfind("\xFF\xDA");
    const std::string scan = s.substr(last, end - last);
    std::string out = s.substr(0, end);
    if (hidden)
        out.insert(out.find("\xFF\xDA", out.find("\xFF\xDA") + 2), std::string("\xFF\xFE\x00\x04\xFF\xD9", 6));
    for (int i = 0; i < extraScans; ++i)
        out += scan;
    return out + "\xFF\xD9";
}

// An XMP packet of that many distinct keywords.
std::string KeywordPacket(int count)
{
    std::string p = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                    "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>";
    for (int i = 0; i < count; ++i)
        p += "<rdf:li>k" + std::to_string(i) + "</rdf:li>";
    return p + "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// A small JPEG with that many IIM keywords, in Photoshop segments of some 5,000 each.
std::string JpegWithIimKeywords(int count)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(QImage(64, 48, QImage::Format_RGB32));
    const std::string plain = bytes.toStdString();
    std::string segments;
    for (int done = 0; done < count;) {
        std::string iim;
        for (int i = 0; i < 5000 && done < count; ++i, ++done) {
            const std::string k = "kw" + std::to_string(done);
            iim += std::string("\x1C\x02\x19", 3) + static_cast<char>(k.size() >> 8) + static_cast<char>(k.size() & 0xFF) + k;
        }
        std::string resource = std::string("8BIM\x04\x04\0\0", 8);
        std::string size(4, '\0');
        Put32(size, 0, static_cast<std::uint32_t>(iim.size()), true);
        resource += size + iim + (iim.size() % 2 ? std::string(1, '\0') : std::string());
        const std::string body = std::string("Photoshop 3.0\0", 14) + resource;
        const std::size_t length = body.size() + 2;
        segments += std::string("\xFF\xED", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    }
    return plain.substr(0, 2) + segments + plain.substr(2);
}

// A grey TIFF of 64 x 64 whose XMP lists a document's ancestors, that many bytes of them.
void TiffWithAncestors(const std::string& path, std::size_t bytes)
{
    std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                      "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'><photoshop:DocumentAncestors><rdf:Bag>";
    for (int i = 0; xmp.size() < bytes; ++i)
        xmp += "<rdf:li>xmp.did:" + std::to_string(i) + "</rdf:li>";
    xmp += "</rdf:Bag></photoshop:DocumentAncestors></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 64);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(xmp.size()), xmp.data());
    std::vector<char> row(64, 0);
    for (int y = 0; y < 64; ++y)
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    TIFFClose(tiff);
}

// The files prepared at once as an import of them all does, on that many workers taking them
// in turn (0: a worker each): each file's outcome, the run's time, its peak resident memory
// (VmHWM after a reset) and the decode budget's peak. QN_BENCH_FILES keeps the files whose
// names it holds; QN_BENCH_BUDGET_MB sets the budget. dir goes at the end.
void PrepareAtOnce(benchmark::State& state, const fs::path& dir, std::vector<File> files, int workerCount = 0)
{
    if (const char* only = std::getenv("QN_BENCH_FILES")) {
        std::vector<File> some;
        for (const File& f : files)
            if (std::string(only).find(f.path.stem().string()) != std::string::npos)
                some.push_back(f);
        files = some;
    }
    ImagingThreads::Prepare();
    if (const char* megabytes = std::getenv("QN_BENCH_BUDGET_MB"))
        DecodeBudget::Instance().SetLimit(std::int64_t(std::atol(megabytes)) * 1024 * 1024);
    long peak = 0;
    std::int64_t budgetPeak = 0;
    int refused = 0;
    double seconds = 0;
    for (auto _ : state) {
        ResetPeak();
        DecodeBudget::Instance().ResetPeak();
        const auto started = std::chrono::steady_clock::now();
        std::vector<ImportItem> items(files.size());
        std::vector<double> finished(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            ImportItem& item = items[i];
            item.kind = ImportItem::Kind::File;
            item.source = files[i].path.string();
            item.shown = QString::fromStdString(item.source);
            if (files[i].convert) {
                item.placement = ImportItem::Placement::Convert;
                item.formatCode = FileFormatCodes::Png;
                item.workFile = (dir / "work" / (std::to_string(i) + ".png")).string();
            } else {
                item.placement = ImportItem::Placement::Copy;
                item.workFile = (dir / "work" / (std::to_string(i) + files[i].path.extension().string())).string();
            }
        }
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        const std::size_t count = workerCount > 0 ? std::size_t(workerCount) : files.size();
        for (std::size_t w = 0; w < count; ++w)
            workers.emplace_back([&] {
                ImportPreparation preparation;
                for (std::size_t i = next++; i < items.size(); i = next++) {
                    preparation.Prepare(items[i], [] { return false; });
                    finished[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                }
            });
        for (std::thread& t : workers)
            t.join();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        peak = PeakResidentKb();
        budgetPeak = DecodeBudget::Instance().Peak();
        refused = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ImportItem& item = items[i];
            if (!item.reason.isEmpty())
                ++refused;
            std::fprintf(stderr,
                         "%s (%lld bytes): %s (done after %.2f s; copy %.2f s, comments %.2f s, thumbnail %.2f s; "
                         "%zu keywords, %zu notes)\n",
                         files[i].path.filename().string().c_str(), static_cast<long long>(fs::file_size(files[i].path)),
                         item.reason.isEmpty() ? "read" : item.reason.toStdString().c_str(), finished[i], item.copySeconds,
                         item.metadataSeconds, item.thumbnailSeconds, item.descriptions.keywords.size(),
                         item.descriptions.notes.size());
        }
    }
    state.counters["peak_rss_MB"] = double(peak) / 1024;
    state.counters["budget_peak_MB"] = double(budgetPeak) / (1024 * 1024);
    state.counters["limit_MB"] = double(DecodeBudget::Instance().Limit()) / (1024 * 1024);
    state.counters["refused"] = refused;
    state.counters["seconds"] = seconds;
    state.counters["workers"] = double(workerCount > 0 ? workerCount : int(files.size()));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The files of one maker, written into a folder of that name, prepared at once.
void Round(benchmark::State& state, const std::string& name, std::vector<File> (*make)(const fs::path&),
           int workerCount = 0)
{
    const fs::path dir = fs::temp_directory_path() / ("qn-reader-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir / "work");
    PrepareAtOnce(state, dir, make(dir), workerCount);
}

void EightClaimingFilesOnEightWorkers(benchmark::State& state) { Round(state, "memory", ClaimingFiles); }

void TheReviewsFilesImportedAtOnce(benchmark::State& state) { Round(state, "review", ReviewFiles); }

// The files of the review's second round, copied as the import copies them, all at once on as
// many workers: progressive JPEGs whose scans a comment hid (8000 x 8000 of 30,000 scans, 4000
// x 4000 of 10,000), a grey 16000 x 16000 of 1,000 scans, six DNGs whose preview's tags say 160
// x 120 over a progressive 16000 x 16000, a metafile whose JPEG bitmap has 30,000 scans, a PNG of
// 1.2 million XMP keywords (30 MB), a JPEG of 500,000 IIM keywords, four TIFFs of 30 MB of
// document-ancestor XMP. Reported as above; QN_BENCH_FILES=abc imports only those letters.
std::vector<File> SecondRoundFiles(const fs::path& dir)
{
    std::vector<File> files = {{dir / "a.jpg"}, {dir / "b.jpg"}, {dir / "c.jpg"}};
    Write(files[0].path, Scans(8000, 8000, false, 30000, true));
    Write(files[1].path, Scans(4000, 4000, false, 10000, true));
    Write(files[2].path, Scans(16000, 16000, true, 1000 - 6, false));
    const QByteArray preview = QByteArray::fromStdString(Scans(16000, 16000, false, 0, false));
    for (const char* name : {"d", "e", "f", "g", "h", "i"}) {
        files.push_back({dir / (std::string(name) + ".dng")});
        QNLibraryFormatFiles::WriteDngWithPreview(files.back().path.string(), 640, 480, 160, 120, preview);
    }
    files.push_back({dir / "j.wmf"});
    Write(files.back().path, QNImagingTest::MetafileWriter::WithEmbedded(Scans(400, 300, false, 30000, false), 400, 300, true).toStdString());
    files.push_back({dir / "k.png"});
    Write(files.back().path, PngWithText(Chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + KeywordPacket(1200000))));
    files.push_back({dir / "l.jpg"});
    Write(files.back().path, JpegWithIimKeywords(500000));
    for (const char* name : {"m", "n", "o", "p"}) {
        files.push_back({dir / (std::string(name) + ".tif")});
        TiffWithAncestors(files.back().path.string(), std::size_t(30) << 20);
    }
    return files;
}

// A JPEG with the bytes put right after its frame header (a comment of length 0, a stray byte).
std::string AfterFrame(std::string jpeg, const std::string& inserted)
{
    const std::size_t sof = jpeg.find("\xFF\xC2");
    const std::size_t length = (static_cast<unsigned char>(jpeg[sof + 2]) << 8) | static_cast<unsigned char>(jpeg[sof + 3]);
    jpeg.insert(sof + 2 + length, inserted);
    return jpeg;
}

// A PNG of 16-bit colour samples, all zero, with a transparent colour (tRNS).
std::string KeyedPng48(int width, int height)
{
    std::string ihdr(13, '\0');
    Put32(ihdr, 0, static_cast<std::uint32_t>(width), true);
    Put32(ihdr, 4, static_cast<std::uint32_t>(height), true);
    ihdr[8] = 16;
    ihdr[9] = 2;
    const std::string rows(std::size_t(height) * (1 + std::size_t(width) * 6), '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("tRNS", std::string("\xFF\xFF\0\0\0\0", 6)) +
           Chunk("IDAT", Deflated(rows)) + Chunk("IEND", "");
}

// The decode side of the third round, copied as the import copies them, all at once: DNGs whose
// preview hides 30,000 scans behind a comment of length 0 or a stray byte after its frame
// header, a DNG whose preview of 900 scans over 4000 x 4000 takes seconds, a metafile whose
// JPEG bitmap hides its scans the same way, two metafiles whose PNG bitmap's text inflates to
// 56 MB and 440 MB (250 KB and 2 MB of file), a metafile drawing a progressive 4000 x 4000 JPEG into 400 x 400, a 16-bit
// colour PNG with a transparent colour and a JPEG hiding its scans behind the comment.
// Reported as above; QN_BENCH_FILES=abc imports only those letters.
std::vector<File> ThirdRoundFiles(const fs::path& dir)
{
    using QNImagingTest::MetafileWriter;
    const std::string emptyComment("\xFF\xFE\x00\x00", 4);
    std::vector<File> files = {{dir / "a.dng"}, {dir / "b.dng"}, {dir / "c.dng"}};
    QNLibraryFormatFiles::WriteDngWithPreview(files[0].path.string(), 640, 480, 2000, 1500,
                                              QByteArray::fromStdString(AfterFrame(Scans(2000, 1500, false, 30000, false), emptyComment)));
    QNLibraryFormatFiles::WriteDngWithPreview(files[1].path.string(), 640, 480, 4000, 3000,
                                              QByteArray::fromStdString(AfterFrame(Scans(4000, 3000, false, 100000, false), "\x7F")));
    QNLibraryFormatFiles::WriteDngWithPreview(files[2].path.string(), 640, 480, 4000, 4000,
                                              QByteArray::fromStdString(Scans(4000, 4000, true, 900, false)));
    files.push_back({dir / "d.wmf"});
    Write(files.back().path, MetafileWriter::WithEmbedded(AfterFrame(Scans(400, 300, false, 30000, false), emptyComment), 400, 300, true)
                            .toStdString());
    const std::string bomb = Chunk("zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(4 << 20, ' ')));
    for (int count : {14, 110}) {
        std::string bombs;
        for (int i = 0; i < count; ++i)
            bombs += bomb;
        files.push_back({dir / (count == 14 ? "e.wmf" : "f.wmf")});
        Write(files.back().path, MetafileWriter::WithEmbedded(PngWithText(bombs), 16, 16, false).toStdString());
    }
    files.push_back({dir / "g.wmf"});
    Write(files.back().path, MetafileWriter::WithEmbedded(Scans(4000, 4000, false, 0, false), 4000, 4000, true, 400, 400, 100).toStdString());
    files.push_back({dir / "h.png"});
    Write(files.back().path, KeyedPng48(2000, 1500));
    files.push_back({dir / "i.jpg"});
    Write(files.back().path, AfterFrame(Scans(4000, 3000, false, 30000, false), emptyComment));
    return files;
}

// Six grey TIFFs of 64 x 64 with 31 MB of document-ancestor XMP each, converted.
std::vector<File> AncestorTiffs(const fs::path& dir)
{
    std::vector<File> files;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        files.push_back({dir / (std::string(name) + ".tif"), true});
        TiffWithAncestors(files.back().path.string(), std::size_t(31) << 20);
    }
    return files;
}

void TheSecondRoundsFilesImportedAtOnce(benchmark::State& state) { Round(state, "second", SecondRoundFiles); }

void TheThirdRoundsDecodesImportedAtOnce(benchmark::State& state) { Round(state, "third", ThirdRoundFiles); }

// Every round's files, each round in a folder of its own.
std::vector<File> EveryRoundsFiles(const fs::path& dir)
{
    std::vector<File> files;
    const std::pair<const char*, std::vector<File> (*)(const fs::path&)> rounds[] = {
        {"claiming", ClaimingFiles}, {"review", ReviewFiles}, {"second", SecondRoundFiles},
        {"third", ThirdRoundFiles}, {"ancestors", AncestorTiffs}};
    for (const auto& [name, make] : rounds) {
        fs::create_directories(dir / name);
        for (File& f : make(dir / name))
            files.push_back(std::move(f));
    }
    return files;
}

// In one import, on the import's eight workers: goal 1.15 GB for the process.
void EveryRoundsFilesOnEightWorkers(benchmark::State& state) { Round(state, "every", EveryRoundsFiles, 8); }

void SixAncestorTiffsOnEightWorkers(benchmark::State& state) { Round(state, "ancestors", AncestorTiffs, 8); }

} // namespace

BENCHMARK(EightClaimingFilesOnEightWorkers)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(TheReviewsFilesImportedAtOnce)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(TheSecondRoundsFilesImportedAtOnce)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(TheThirdRoundsDecodesImportedAtOnce)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(SixAncestorTiffsOnEightWorkers)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(EveryRoundsFilesOnEightWorkers)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
