// Cost of the Shaper per frame, for each curve, with the LFO running.
#include "bench/module_bench.h"
#include "modules/effects/shaper.h"

static void BM_Shaper(benchmark::State& state) {
    const uint8_t mode = static_cast<uint8_t>(state.range(0));
    kel::bench::BenchModule shaper(kel::kShaperKind, {mode, 193, 55, 118});
    shaper.run(state);
}
// 1 gain, 2 hard clip, 3 fold, 4 cubic, 5 sample and hold.
BENCHMARK(BM_Shaper)->ArgName("mode")->DenseRange(1, 5);
