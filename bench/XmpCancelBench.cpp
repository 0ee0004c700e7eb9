// How soon a Cancel ends the comments reads of an import's workers when every file holds an
// XMP packet just within the parse limits (XmpPacketFilter): the XMP toolkit parses one packet
// at a time for the whole process, so the workers queue for it.
//
//   bench_xmp_cancel [--benchmark_filter=...]
//
// Each iteration starts that many workers, each reading the comments of one file after
// another (QNImageComments::ReadFromFile under a stop bound to its thread, as the import's
// workers read them), asks them to stop after half a second and reports the milliseconds from
// the stop to the last worker's end (cancel_ms), beside one read alone (parse_ms). Two kinds
// of packet: properties of one node, each of its own namespace, just under MostNodeProperties;
// a keyword list just under MostItems. The PNG files are written at start into a temporary
// folder and removed at the end.

#include "imaging/ImagingThreads.h"
#include "filecomments/QNImageComments.h"
#include "filecomments/XmpPacketFilter.h"
#include "picture/DecodeDeadline.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 16;

const char* const Head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
const char* const Tail = "</rdf:RDF></x:xmpmeta>";

std::string WidePacket(int seed)
{
    std::string p = std::string(Head) + "<rdf:Description rdf:about=''>";
    for (int i = 0; i < int(XmpPacketFilter::MostNodeProperties) - 10; ++i) {
        const std::string n = std::to_string(i);
        // The same namespaces in every file: the toolkit keeps each it has seen.
        p += "<n" + n + ":p xmlns:n" + n + "='http://example.com/" + n + "/'>v" + std::to_string(seed) + "</n" + n + ":p>";
    }
    return p + "</rdf:Description>" + Tail;
}

std::string KeywordPacket(int seed)
{
    std::string p = std::string(Head) +
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>";
    for (int i = 0; i < int(XmpPacketFilter::MostItems) - 1000; ++i)
        p += "<rdf:li>k" + std::to_string(seed) + "." + std::to_string(i) + "</rdf:li>";
    return p + "</rdf:Bag></dc:subject></rdf:Description>" + Tail;
}

struct Files {
    fs::path dir;
    std::vector<std::string> wide;
    std::vector<std::string> keywords;

    Files()
    {
        dir = fs::temp_directory_path() / ("qn-xmp-cancel-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int i = 0; i < kFiles; ++i) {
            wide.push_back(Write("wide" + std::to_string(i) + ".png", WidePacket(i)));
            keywords.push_back(Write("keywords" + std::to_string(i) + ".png", KeywordPacket(i)));
        }
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string Write(const std::string& name, const std::string& packet) const
    {
        const std::string path = (dir / name).string();
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        picture.save(QString::fromStdString(path), "PNG");
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        image->setXmpPacket(packet);
        image->writeXmpFromPacket(true);
        image->writeMetadata();
        return path;
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void Cancel(benchmark::State& state, const std::vector<std::string>& paths, int workers)
{
    double parse = 0;
    {
        const auto start = Clock::now();
        QNImageComments comments;
        comments.ReadFromFile(paths.front());
        parse = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (comments.GetDescriptive().notes.size() > 0)
            state.SkipWithError(("the packet is not read: " + comments.GetDescriptive().notes.front()).c_str());
    }
    double cancel = 0;
    double longest = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w)
            pool.emplace_back([&] {
                const DecodeDeadline::StopScope scope([&] { return stop.load(); });
                while (!stop) {
                    QNImageComments comments;
                    comments.ReadFromFile(paths[std::size_t(next++) % paths.size()]);
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto asked = Clock::now();
        stop = true;
        for (std::thread& t : pool)
            t.join();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        cancel += ms;
        longest = std::max(longest, ms);
    }
    state.counters["workers"] = workers;
    state.counters["parse_ms"] = parse;
    state.counters["cancel_ms"] = cancel / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["longest_cancel_ms"] = longest;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ImagingThreads::Prepare();
    TheFiles();
    for (const int workers : {7, 8}) {
        benchmark::RegisterBenchmark(("XmpCancel/wide_node/workers:" + std::to_string(workers)).c_str(),
                                     [workers](benchmark::State& state) { Cancel(state, TheFiles().wide, workers); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("XmpCancel/many_items/workers:" + std::to_string(workers)).c_str(),
                                     [workers](benchmark::State& state) { Cancel(state, TheFiles().keywords, workers); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
