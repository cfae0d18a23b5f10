#include "BenchSignal.h"
#include "displays/RtaAnalysis.h"

// The spectrum tile's analysis step alone (window, 2048-point transform, bin
// levels, column reduction, smoothing), as it runs in every repaint of the
// tile: 188 columns at the design size, 320 at most. It must stay well under
// 0.5 ms. The work does not depend on the samples, so the feed is filled once.
static void BM_RtaAnalysis (benchmark::State& state)
{
    const auto& music = zarnell::bench::musicLike48k();
    cvn::meters::PhaseFeed feed;
    feed.write (music.getReadPointer (0), music.getReadPointer (1), cvn::meters::PhaseFeed::kSize);
    cvn::meters::RtaAnalysis rta (48000.0);
    const int columns = (int) state.range (0);

    for (auto _ : state)
    {
        rta.analyse (feed, columns);
        benchmark::DoNotOptimize (rta.getPeakColumns().data());
    }
}
BENCHMARK (BM_RtaAnalysis)->Arg (188)->Arg (320)->Unit (benchmark::kMicrosecond);
