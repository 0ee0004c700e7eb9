// Large grey pictures saved as PNG at each compression level (0, the default, and 1 to 9) by
// the program's writer, beside zlib at that level as Qt's writer drives it: a grey photograph
// (the camera sample, enlarged three times, with grain), a clean line-art scan (a page of text
// at 600 dpi), the page in black and white, and the page scanned with noise. Reported per picture and level: the
// program's bytes, zlib's bytes, their ratio (goal: at most a few per cent over 1), the seconds
// of each writer, and whether the program used its fast writer (1) or zlib (0). The pixels read
// back must be the picture's own (a mismatch stops the run).
//
//   bench_png_levels [--benchmark_filter=...]

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImagingThreads.h"
#include "imaging/QualityFactorTable.h"
#include "imaging/RasterImage.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void AddGrain(QImage& image, int amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-amplitude, amplitude);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = static_cast<uchar>(std::clamp(row[x] + grain(random), 0, 255));
    }
}

QImage Photograph()
{
    const QImage sample(QStringLiteral("/work/shared/samples/cameras/canon-powershot-sx60hs.jpg"));
    if (sample.isNull())
        throw std::runtime_error("the camera sample is missing");
    QImage grey = sample.convertToFormat(QImage::Format_Grayscale8)
                      .scaled(sample.width() * 3, sample.height() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    AddGrain(grey, 3, 1);
    return grey;
}

// A4 at 600 dpi: lines of serif text in columns, a heading, a ruled table.
QImage Page(int noise)
{
    QImage page(4960, 7016, QImage::Format_Grayscale8);
    page.fill(255);
    page.setDotsPerMeterX(23622);
    page.setDotsPerMeterY(23622);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        QFont heading(QStringLiteral("DejaVu Serif"));
        heading.setPixelSize(160);
        painter.setFont(heading);
        painter.drawText(480, 700, QStringLiteral("Annual report of the society"));
        QFont body(QStringLiteral("DejaVu Serif"));
        body.setPixelSize(84);
        painter.setFont(body);
        std::mt19937 random(7);
        const char* words[] = {"the", "picture", "catalogue", "of", "members", "and", "their", "meetings",
                               "was", "kept", "in", "order", "by", "a", "committee", "whose", "report", "follows"};
        for (int y = 1000; y < 5200; y += 118) {
            std::string line;
            while (line.size() < 70)
                line += std::string(words[random() % 18]) + " ";
            painter.drawText(480, y, QString::fromStdString(line));
        }
        for (int r = 0; r <= 10; ++r)
            painter.drawLine(480, 5400 + r * 140, 4480, 5400 + r * 140);
        for (int c = 0; c <= 4; ++c)
            painter.drawLine(480 + c * 1000, 5400, 480 + c * 1000, 6800);
    }
    if (noise > 0)
        AddGrain(page, noise, 2);
    return page;
}

// The page scanned in black and white, kept as grey.
QImage Bilevel()
{
    QImage page = Page(0);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return page;
}

const QImage& Picture(const std::string& name)
{
    static std::map<std::string, QImage> pictures;
    auto it = pictures.find(name);
    if (it == pictures.end())
        it = pictures
                 .emplace(name, name == "photograph"     ? Photograph()
                                : name == "bilevel_scan" ? Bilevel()
                                                         : Page(name == "noisy_scan" ? 6 : 0))
                 .first;
    return it->second;
}

// Whether the first row's filter is Paeth with the whole picture so: the fast writer's mark.
bool FastWriterMark(const QByteArray& png)
{
    const int idat = png.indexOf("IDAT");
    if (idat < 0)
        return false;
    unsigned char first = 0xFF;
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.constData() + idat + 4));
    z.avail_in = static_cast<uInt>(png.size() - idat - 4);
    z.next_out = &first;
    z.avail_out = 1;
    inflate(&z, Z_SYNC_FLUSH);
    inflateEnd(&z);
    return first == 4;
}

void Level(benchmark::State& state, const std::string& name, int level)
{
    const QImage& picture = Picture(name);
    const fs::path path = fs::temp_directory_path() / ("qn-png-levels-" + std::to_string(::getpid()) + ".png");
    double programSeconds = 0;
    double zlibSeconds = 0;
    qint64 programBytes = 0;
    qint64 zlibBytes = 0;
    bool fast = false;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ImageFileWriter::Save(RasterImage(picture), path.string(), FileFormatCodes::Png, 0, level);
        programSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        programBytes = qint64(fs::file_size(path));
        QFile file(QString::fromStdString(path.string()));
        file.open(QIODevice::ReadOnly);
        const QByteArray written = file.readAll();
        fast = FastWriterMark(written);
        const QImage back = QImage::fromData(written, "PNG");
        if (back.format() != picture.format() || back.size() != picture.size())
            throw std::runtime_error("the picture read back differs");
        for (int y = 0; y < picture.height(); ++y)
            if (std::memcmp(back.constScanLine(y), picture.constScanLine(y), std::size_t(picture.width())) != 0)
                throw std::runtime_error("the pixels read back differ");
        QBuffer zlib;
        zlib.open(QIODevice::WriteOnly);
        start = std::chrono::steady_clock::now();
        QImageWriter writer(&zlib, "png");
        if (level > 0)
            writer.setQuality(QualityFactorTable::PngQualityForLevel(level));
        if (!writer.write(picture))
            throw std::runtime_error("Qt's writer failed");
        zlibSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        zlibBytes = zlib.data().size();
    }
    std::error_code ec;
    fs::remove(path, ec);
    state.counters["megapixels"] = double(picture.width()) * picture.height() / 1e6;
    state.counters["program_MB"] = double(programBytes) / 1e6;
    state.counters["zlib_MB"] = double(zlibBytes) / 1e6;
    state.counters["ratio"] = double(programBytes) / double(zlibBytes);
    state.counters["program_s"] = programSeconds;
    state.counters["zlib_s"] = zlibSeconds;
    state.counters["fast_writer"] = fast ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ImagingThreads::Prepare(); // the program's decoding limit, for the pages read back
    for (const char* name : {"photograph", "line_art", "bilevel_scan", "noisy_scan"})
        for (int level = 0; level <= 9; ++level)
            benchmark::RegisterBenchmark((std::string("PngLevel/") + name + "/level:" + std::to_string(level)).c_str(),
                                         [name = std::string(name), level](benchmark::State& state) {
                                             Level(state, name, level);
                                         })
                ->Unit(benchmark::kSecond)
                ->Iterations(1)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
