// Cost of the Reverb with all 12 stages, in nanoseconds per frame.
#include "bench/module_bench.h"
#include "modules/effects/reverb.h"

static void BM_ReverbBlock(benchmark::State& state) {
    kel::bench::BenchModule reverb(kel::kReverbKind, {10, 64, 100, 127, 127, 12, 64, 64});
    reverb.run(state);
}
BENCHMARK(BM_ReverbBlock);
