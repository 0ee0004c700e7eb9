// What a document's long history and ancestor list cost the saves that carry them: the
// comments of a TIFF read (the list left out of the parse) and written into a new PNG (the
// list put back unparsed), as the import converts it; then that PNG's read and save into
// another, as the editor saves it. Beside them the XMP toolkit's parse of the same packet
// whole, which the reads avoid.
//
//   bench_xmp_history [--benchmark_filter=...]
//
// Arguments: ancestors, history events (and, for the saves, 1 to save the PNG again). Counters: the packet's bytes, and what the read held
// (QNImageComments::HeldBytes). The files are written into a temporary folder and removed.

#include "imaging/ImageFileWriter.h"
#include "imaging/ImagingThreads.h"
#include "filecomments/QNImageComments.h"
#include "imaging/RasterImage.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Packet(int ancestors, int events)
{
    std::string p = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
                    "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>"
                    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour at dusk</rdf:li></rdf:Alt></dc:title>"
                    "<photoshop:DocumentAncestors><rdf:Bag>";
    for (int i = 0; i < ancestors; ++i)
        p += "<rdf:li>xmp.did:" + std::to_string(1000000 + i) + "</rdf:li>";
    p += "</rdf:Bag></photoshop:DocumentAncestors><xmpMM:History><rdf:Seq>";
    for (int i = 0; i < events; ++i)
        p += "<rdf:li rdf:parseType='Resource'><stEvt:action>saved</stEvt:action>"
             "<stEvt:instanceID>xmp.iid:" + std::to_string(i) + "</stEvt:instanceID></rdf:li>";
    return p + "</rdf:Seq></xmpMM:History></rdf:Description></rdf:RDF></x:xmpmeta>";
}

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("qn-xmp-history-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

void SavesCarryingHistory(benchmark::State& state)
{
    const std::string packet = Packet(int(state.range(0)), int(state.range(1)));
    const std::string tiff = (TheFolder().dir / "source.tif").string();
    const std::string png = (TheFolder().dir / "copy.png").string();
    const std::string saved = (TheFolder().dir / "saved.png").string();
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::gray);
    pixels.save(QString::fromStdString(tiff), "TIFF");
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(tiff);
        image->readMetadata();
        image->setXmpPacket(packet);
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    std::int64_t held = 0;
    for (auto _ : state) {
        QNImageComments comments;
        comments.ReadFromFile(tiff);
        held = comments.HeldBytes();
        ImageFileWriter::Save(RasterImage(pixels), png, 75, 0, 0, &comments);
        if (state.range(2) != 0) {
            QNImageComments again;
            again.ReadFromFile(png);
            ImageFileWriter::Save(RasterImage(pixels), saved, 75, 0, 0, &again);
        }
    }
    state.counters["packet_bytes"] = double(packet.size());
    state.counters["held_bytes"] = double(held);
}

// The toolkit's parse of the packet whole (what the read would cost without the cut).
void ParseWhole(benchmark::State& state)
{
    const std::string packet = Packet(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        Exiv2::XmpData xmp;
        benchmark::DoNotOptimize(Exiv2::XmpParser::decode(xmp, packet));
    }
    state.counters["packet_bytes"] = double(packet.size());
}

// Arguments: ancestors, events, and 1 for the second save.
BENCHMARK(SavesCarryingHistory)
    ->Args({2000, 200, 0})
    ->Args({200000, 20000, 0})
    ->Args({200000, 20000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ParseWhole)->Args({2000, 200})->Args({200000, 20000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ImagingThreads::Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
