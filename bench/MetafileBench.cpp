// Metafiles that cost much: the time to read (and refuse) the files of the outside review
// (1,000 ellipses, a zig-zag polygon, large RLE bitmaps, 20,000 texts, a wide-pen polyline,
// pattern brushes of huge bitmaps, all on a 16-megapixel picture), and the time to draw the
// costliest drawings of each kind that are still drawn.
//
//   bench_metafiles [--benchmark_filter=...]

#include "../tests/imaging/CostlyMetafiles.h"

#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using QNImagingTest::CostlyMetafiles;

namespace {

// Reads and, when it is admitted, draws the metafile; counts the refusals.
void Play(benchmark::State& state, const QByteArray& bytes)
{
    int refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(WmfContainer::Render(bytes));
        } catch (const QNImagingException&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused > 0 ? 1 : 0;
    state.counters["bytes"] = double(bytes.size());
}

} // namespace

BENCHMARK_CAPTURE(Play, Ellipses1000, CostlyMetafiles::Ellipses(4000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, ZigZag3500, CostlyMetafiles::ZigZag(4000, 3500))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, RleBitmaps20, CostlyMetafiles::RleBitmaps(4000, 20, 16000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, Texts20000, CostlyMetafiles::Texts(4000, 20000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, WidePen1000, CostlyMetafiles::WidePen(4000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, PatternBrushes3, CostlyMetafiles::PatternBrushes(4000, 3, 16000))->Unit(benchmark::kMillisecond);
// Admitted, near the estimate's limit, and ordinary clip art.
BENCHMARK_CAPTURE(Play, Ellipses40, CostlyMetafiles::Ellipses(4000, 40))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, ZigZag40, CostlyMetafiles::ZigZag(1000, 40))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, RleBitmaps10, CostlyMetafiles::RleBitmaps(4000, 10, 4000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, Texts20, CostlyMetafiles::Texts(4000, 20))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, ClipArt2000, CostlyMetafiles::ClipArt(2000, 2000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, WidePen60, CostlyMetafiles::WidePen(1000, 60))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text is drawn with the font database
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
