// Cost of the Chorus with its LFO, feedback and both gains, in nanoseconds per frame.
#include "bench/module_bench.h"
#include "modules/effects/chorus.h"

static void BM_ChorusBlock(benchmark::State& state) {
    kel::bench::BenchModule chorus(kel::kChorusKind, {100, 200, 96, 200, 96, 96});
    chorus.run(state);
}
BENCHMARK(BM_ChorusBlock);
