// Cost of the Gate with a moving gain, in nanoseconds per frame.
#include "bench/module_bench.h"
#include "modules/effects/gate.h"

static void BM_GateBlock(benchmark::State& state) {
    kel::bench::BenchModule gate(kel::kGateKind, {0, 127, 100, 0, 127});
    gate.run(state);
}
BENCHMARK(BM_GateBlock);
